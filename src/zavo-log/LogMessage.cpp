/*
 * Holds one message's fields and renders them as one line. Room for the whole text is reserved up
 * front, so the usual message is built with a single allocation.
 */
#include "LogMessage.h"

namespace Zavo {
namespace Log {

namespace {
// Time, blanks, colon, line number and the longest level name.
constexpr std::string::size_type FIXED_TEXT_ROOM = 59;
}  // namespace

LogMessage::LogMessage(const std::string& loggerName, const Util::TimeUtils::Time& time,
                       Level::LogLevel level, const std::string& msg, int32_t lineNumber,
                       const std::string& fileName)
    : loggerName_(loggerName),
      time_(time),
      level_(level),
      msg_(msg),
      lineNumber_(lineNumber),
      fileName_(fileName) {}

std::string LogMessage::toString() const {
  std::string text;
  text.reserve(loggerName_.size() + msg_.size() + fileName_.size() + FIXED_TEXT_ROOM);
  text += Util::TimeUtils::formatTimeEx(time_);
  text += ' ';
  text += loggerName_;
  if (!fileName_.empty() || lineNumber_ > 0) {
    text += ' ';
    text += fileName_;
  }
  if (lineNumber_ > 0) {
    text += ':';
    text += std::to_string(lineNumber_);
  }
  text += ' ';
  text += Level::toString(level_);
  text += ' ';
  text += msg_;
  return text;
}

}  // namespace Log
}  // namespace Zavo
