/*
 * Implements the kiv exception classes. Each constructor stores its text, with null read as empty,
 * and then hands a lazily built line to kivExceptionLog::debug, which calls back into logger()
 * here for the one shared logger. A derived constructor runs its base constructors first, so one
 * exception yields one line per class level, in base-to-derived order. kivInternalError sits
 * outside the hierarchy and logs a single line that names its file and line. getType returns a
 * fixed class name, which the stream operator prints first.
 */
#include "kivException.h"

#include <string>

#include "LoggerFactory.h"
#include "StringUtils.h"
#include "kivExceptionLog.h"

using Zavo::Util::StringUtils::toString;

// The reference is fetched from the factory only on the first call, and the language guarantees
// that this initialization happens once even across threads. Every later call returns the same
// logger.
Zavo::Log::Logger& kivExceptionLog::logger() {
  static Zavo::Log::Logger& shared = Zavo::Log::LoggerFactory::getLogger("zavo.kiv.exception", __FILE__);
  return shared;
}

namespace {

// Created at program start, so that it can be configured before the first exception.
Zavo::Log::Logger& createdAtStart = kivExceptionLog::logger();

// Turns a null C string into an empty one, so the string members never hold a null and getMessage
// always has text to return.
std::string textOf(const char* text) {
  return text != nullptr ? text : "";
}

}  // namespace

// The lambda runs only when DEBUG passes and only after message has been set, so it reads the
// stored copy rather than the caller's pointer.
kivException::kivException(const char* message) : message(textOf(message)) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] { return "kivException: " + this->message; });
}

kivException::~kivException() = default;

const char* kivException::getType() const {
  return "kivException";
}

kivBadParameter::kivBadParameter(const char* message) : kivException(message) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] { return "kivBadParameter: " + this->message; });
}

const char* kivBadParameter::getType() const {
  return "kivBadParameter";
}

kivTypeMismatch::kivTypeMismatch(const char* message) : kivException(message) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] { return "kivTypeMismatch: " + this->message; });
}

const char* kivTypeMismatch::getType() const {
  return "kivTypeMismatch";
}

// lostUpdatesCount is initialized before the body runs, so the logged line shows the stored count;
// a count of 4 with text "queue full" gives "kivLostUpdates: lost 4, queue full".
kivLostUpdates::kivLostUpdates(const char* message, uint32_t lostUpdatesCount)
    : kivException(message), lostUpdatesCount(lostUpdatesCount) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] {
    return "kivLostUpdates: lost " + toString(this->lostUpdatesCount) + ", " + this->message;
  });
}

const char* kivLostUpdates::getType() const {
  return "kivLostUpdates";
}

kivTimeOut::kivTimeOut(const char* message) : kivException(message) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] { return "kivTimeOut: " + this->message; });
}

const char* kivTimeOut::getType() const {
  return "kivTimeOut";
}

kivNoConnection::kivNoConnection(const char* message) : kivException(message) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] { return "kivNoConnection: " + this->message; });
}

const char* kivNoConnection::getType() const {
  return "kivNoConnection";
}

kivNoPermission::kivNoPermission(const char* message) : kivException(message) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] { return "kivNoPermission: " + this->message; });
}

const char* kivNoPermission::getType() const {
  return "kivNoPermission";
}

// A kivAccessDenied built with type 7 and text "x" logs "kivException: x", "kivNoPermission: x"
// and "kivAccessDenied: type=7, x", in that order. This one-argument form stores type 0 and leaves
// the type out of its line.
kivAccessDenied::kivAccessDenied(const char* message) : kivNoPermission(message), type(0) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] { return "kivAccessDenied: " + this->message; });
}

kivAccessDenied::kivAccessDenied(int32_t type, const char* message) : kivNoPermission(message), type(type) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] {
    return "kivAccessDenied: type=" + toString(this->type) + ", " + this->message;
  });
}

const char* kivAccessDenied::getType() const {
  return "kivAccessDenied";
}

// Returns the int given to the two-argument constructor, or 0 when the one-argument form was used;
// kivBadToken and kivTokenExpired behave the same way.
int32_t kivAccessDenied::getErrorType() const {
  return type;
}

kivBadToken::kivBadToken(const char* message) : kivNoPermission(message), type(0) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] { return "kivBadToken: " + this->message; });
}

kivBadToken::kivBadToken(int32_t type, const char* message) : kivNoPermission(message), type(type) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] {
    return "kivBadToken: type=" + toString(this->type) + ", " + this->message;
  });
}

const char* kivBadToken::getType() const {
  return "kivBadToken";
}

int32_t kivBadToken::getErrorType() const {
  return type;
}

kivTokenExpired::kivTokenExpired(const char* message) : kivNoPermission(message), type(0) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] { return "kivTokenExpired: " + this->message; });
}

kivTokenExpired::kivTokenExpired(int32_t type, const char* message) : kivNoPermission(message), type(type) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] {
    return "kivTokenExpired: type=" + toString(this->type) + ", " + this->message;
  });
}

const char* kivTokenExpired::getType() const {
  return "kivTokenExpired";
}

int32_t kivTokenExpired::getErrorType() const {
  return type;
}

kivInternalException::kivInternalException(const char* message) : kivException(message) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] { return "kivInternalException: " + this->message; });
}

const char* kivInternalException::getType() const {
  return "kivInternalException";
}

// Not derived from kivException, so only this one line is logged. The file and the message both go
// through textOf, so a null file shows as empty text in the log and in the stream form.
kivInternalError::kivInternalError(const char* file, int line, const char* message)
    : message(textOf(message)), file(textOf(file)), line(line) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] {
    return "kivInternalError in " + this->file + " : " + toString(this->line) + ": " + this->message;
  });
}

kivInternalError::~kivInternalError() = default;
