/*
 * Declares the kiv exception hierarchy. kivException carries a message and a virtual getType name,
 * and its subclasses add either a lost-update count or, for the three kinds under kivNoPermission,
 * an int error type. kivInternalError stands apart with its own file and line. Callers catch by
 * base type and read getType and getMessage, which the stream operators also use.
 */
#ifndef ZAVO_KIV_KIVEXCEPTION_H
#define ZAVO_KIV_KIVEXCEPTION_H

#include <cstdint>
#include <iosfwd>
#include <string>

// Failures of kiv device access. Every constructor that builds an exception
// from its parts writes one DEBUG line per class level to the logger
// "zavo.kiv.exception"; copies log nothing. A null text counts as empty.
class kivException {
 public:
  explicit kivException(const char* message);
  kivException(const kivException&) = default;
  kivException& operator=(const kivException&) = default;
  virtual ~kivException();

  // Each subclass overrides this with its own class name, and the stream operator relies on that
  // text to recognize a kivIOError.
  virtual const char* getType() const;
  const char* getMessage() const { return message.c_str(); }

 protected:
  // Protected so that subclass constructors can log it and kivIOError assignment can replace it
  // directly.
  std::string message;
};

class kivBadParameter : public kivException {
 public:
  explicit kivBadParameter(const char* message);
  const char* getType() const override;
};

class kivTypeMismatch : public kivException {
 public:
  explicit kivTypeMismatch(const char* message);
  const char* getType() const override;
};

class kivLostUpdates : public kivException {
 public:
  kivLostUpdates(const char* message, uint32_t lostUpdatesCount);
  const char* getType() const override;
  uint32_t getLostUpdatesCount() const { return lostUpdatesCount; }

 private:
  uint32_t lostUpdatesCount;
};

class kivTimeOut : public kivException {
 public:
  explicit kivTimeOut(const char* message);
  const char* getType() const override;
};

class kivNoConnection : public kivException {
 public:
  explicit kivNoConnection(const char* message);
  const char* getType() const override;
};

// kivReplyHandler has no handleException overload for this class itself; only its three subclasses
// have one.
class kivNoPermission : public kivException {
 public:
  explicit kivNoPermission(const char* message);
  const char* getType() const override;
};

class kivAccessDenied : public kivNoPermission {
 public:
  explicit kivAccessDenied(const char* message);
  kivAccessDenied(int32_t type, const char* message);
  const char* getType() const override;
  // Returns the int passed to the two-argument constructor, or 0 when the one-argument form was
  // used.
  virtual int32_t getErrorType() const;

 private:
  int32_t type;
};

class kivBadToken : public kivNoPermission {
 public:
  explicit kivBadToken(const char* message);
  kivBadToken(int32_t type, const char* message);
  const char* getType() const override;
  virtual int32_t getErrorType() const;

 private:
  int32_t type;
};

class kivTokenExpired : public kivNoPermission {
 public:
  explicit kivTokenExpired(const char* message);
  kivTokenExpired(int32_t type, const char* message);
  const char* getType() const override;
  virtual int32_t getErrorType() const;

 private:
  int32_t type;
};

class kivInternalException : public kivException {
 public:
  explicit kivInternalException(const char* message);
  const char* getType() const override;
};

// An internal fault with its source location; deliberately not a kivException.
class kivInternalError {
 public:
  // Both texts are copied into strings at once, so neither the __FILE__ pointer nor a temporary
  // message has to outlive the object.
  kivInternalError(const char* file, int line, const char* message);
  kivInternalError(const kivInternalError&) = default;
  kivInternalError& operator=(const kivInternalError&) = default;
  virtual ~kivInternalError();

  const char* getMessage() const { return message.c_str(); }
  const char* getFile() const { return file.c_str(); }
  int getLine() const { return line; }

 private:
  std::string message;
  std::string file;
  int32_t line;
};

// Type, ": ", for a kivIOError "[category code] ", then the message.
std::ostream& operator<<(std::ostream& os, const kivException& ex);
// "kivInternalError: file(line) message".
std::ostream& operator<<(std::ostream& os, const kivInternalError& ex);

#endif
