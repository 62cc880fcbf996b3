#ifndef COMMON_MANCOMMON_H
#define COMMON_MANCOMMON_H

#include "CharString.hxx"
#include "CharStringToken.h"

// Base of the exceptions of the toolkit and the managers: a message text.
class ManException {
 public:
  ManException() = default;
  explicit ManException(const char* message) : m_Message(message) {}
  explicit ManException(const CharString& message) : m_Message(message) {}
  virtual ~ManException() = default;

  const char* mess() const { return m_Message.c_str(); }

 private:
  CharString m_Message;
};

// Failures of the driver's access tokens and users' tokens.
class rbacEx : public ManException {
 public:
  using ManException::ManException;
};

// A failed request of the middleware client library.
class qelHandlerEx : public ManException {
 public:
  using ManException::ManException;
};

// A critical failure of the middleware client library.
class qelHandlerExCrit : public ManException {
 public:
  using ManException::ManException;
};

// A published property that cannot be read or written.
class srvPropEx : public ManException {
 public:
  using ManException::ManException;
};

// A failure of the middleware server library.
class srvEx : public ManException {
 public:
  using ManException::ManException;
};

// Text helpers. Every text they return is allocated with array new and freed
// by the caller with array delete.
class common {
 public:
  // A copy of at most `len` characters of `s` (the whole text when `len` < 0)
  // in an array of `len` + 1 zeroed characters; null for a null `s` or `len` 0.
  static char* strdup(const char* s, int len = -1);
  // Null for the empty text.
  static char* strdup(const CharString& s);
  // Drops carriage returns and line feeds, then trims blanks at both ends.
  static void trim(CharString& s);
  static void trim(char* s);
  // The words of a command line (split at blanks, tabs and line ends); null
  // for an empty text.
  static char** str2argv(const char* string, int& argc);
};

#endif
