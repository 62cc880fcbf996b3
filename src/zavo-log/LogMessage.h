#ifndef ZAVO_LOG_LOGMESSAGE_H
#define ZAVO_LOG_LOGMESSAGE_H

#include <cstdint>
#include <string>

#include "Level.h"
#include "TimeUtils.h"

namespace Zavo {
namespace Log {

// One message on its way from a logger to the appenders; constant after construction.
class LogMessage {
 public:
  // lineNumber 0 or less means no line; fileName may be empty.
  LogMessage(const std::string& loggerName, const Util::TimeUtils::Time& time, Level::LogLevel level,
             const std::string& msg, int32_t lineNumber, const std::string& fileName);

  const std::string& getLoggerName() const { return loggerName_; }
  const Util::TimeUtils::Time& getTime() const { return time_; }
  Level::LogLevel getLevel() const { return level_; }
  const std::string& getMsg() const { return msg_; }
  int32_t getLineNumber() const { return lineNumber_; }
  const std::string& getFileName() const { return fileName_; }

  // "<time> <logger>[ <file>][:<line>] <LEVEL> <msg>", without a line end.
  std::string toString() const;

 private:
  const std::string loggerName_;
  const Util::TimeUtils::Time time_;
  const Level::LogLevel level_;
  const std::string msg_;
  const int32_t lineNumber_;
  const std::string fileName_;
};

}  // namespace Log
}  // namespace Zavo

#endif
