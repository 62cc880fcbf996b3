#ifndef ZAVO_LOG_LEVEL_H
#define ZAVO_LOG_LEVEL_H

#include <string>

namespace Zavo {
namespace Log {
namespace Level {

// A smaller value is more severe; a logger passes levels up to and including its own.
enum LogLevel { LL_AUDIT = 10, LL_ERROR = 20, LL_WARNING = 30, LL_INFO = 40, LL_DEBUG = 50, LL_TRACE = 60 };

extern const std::string& LOGGING_AUDIT;
extern const std::string& LOGGING_ERROR;
extern const std::string& LOGGING_WARNING;
extern const std::string& LOGGING_INFO;
extern const std::string& LOGGING_DEBUG;
extern const std::string& LOGGING_TRACE;

// The level's name constant; "UNKNOWN" for a value that is none of the six.
const std::string& toString(LogLevel level);
// The level whose name equals text exactly; throws LogException
// "There is no '<text>' LogLevel defined." for any other text.
LogLevel fromString(const std::string& text);

}  // namespace Level
}  // namespace Log
}  // namespace Zavo

#endif
