/*
 * Implements kivIOError, which adds a category, a code and an owned deep copy of optional kivData
 * details to the message kept by kivException. Every constructor logs one DEBUG line of its own,
 * and the ones built from parts also get the base's line. Copying duplicates the details, so two
 * exceptions never share one kivData.
 */
#include "kivIOError.h"

#include <sstream>

#include "StringUtils.h"
#include "kivExceptionLog.h"

kivIOError::kivIOError(const char* category, int32_t code, const char* message)
    : kivException(message), category(category != nullptr ? category : ""), errCode(code) {
  kivExceptionLog::debug(__LINE__, __FILE__, [this] {
    return "kivIOError category = " + this->category +
           ", code = " + Zavo::Util::StringUtils::toString(errCode) + ", " + this->message;
  });
}

kivIOError::kivIOError(const char* category, int32_t code, const char* message, const kivData& details)
    : kivException(message),
      category(category != nullptr ? category : ""),
      errCode(code),
      details(new kivData(details)) {
  // Streams the details in their kivData form, which is built only when DEBUG passes.
  kivExceptionLog::debug(0, "", [this] {
    std::ostringstream text;
    text << "kivIOError category = " << this->category << ", code = " << errCode << ", " << this->message
         << ", details: " << *this->details;
    return text.str();
  });
}

kivIOError::kivIOError(const kivIOError& other)
    : kivException(other),
      category(other.category),
      errCode(other.errCode),
      details(other.details ? new kivData(*other.details) : nullptr) {
  kivExceptionLog::debug(0, "", [this] {
    std::ostringstream text;
    text << "kivIOError (copying) category = " << category << ", code = " << errCode << ", " << message
         << ", details: ";
    // Logs only the address of the copied details, not their contents.
    if (details) text << static_cast<const void*>(details.get());
    return text.str();
  });
}

kivIOError& kivIOError::operator=(const kivIOError& other) {
  if (this == &other) return *this;
  // Everything is copied before anything is replaced; assignment logs nothing.
  std::string newMessage(other.message);
  std::string newCategory(other.category);
  std::unique_ptr<kivData> newDetails(other.details ? new kivData(*other.details) : nullptr);
  // The swaps cannot throw, so once they begin the assignment completes. The old strings and
  // details are freed when the temporaries go out of scope.
  message.swap(newMessage);
  category.swap(newCategory);
  errCode = other.errCode;
  details.swap(newDetails);
  return *this;
}

kivIOError::~kivIOError() = default;

const char* kivIOError::getType() const {
  return "kivIOError";
}
