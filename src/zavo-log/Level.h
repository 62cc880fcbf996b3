#ifndef ZAVO_LOG_LEVEL_H
#define ZAVO_LOG_LEVEL_H

#include <string>

namespace Zavo {
namespace Log {
namespace Level {

// A smaller value is more severe; a logger passes levels up to and including its own.
enum LogLevel { LL_AUDIT = 10, LL_ERROR = 20, LL_WARNING = 30, LL_INFO = 40, LL_DEBUG = 50, LL_TRACE = 60 };

// Never freed, so log calls made during static destruction still print level names; inline,
// so every unit that includes this header sees them set before its own statics.
inline const std::string& LOGGING_AUDIT = *new std::string("AUDIT");
inline const std::string& LOGGING_ERROR = *new std::string("ERROR");
inline const std::string& LOGGING_WARNING = *new std::string("WARNING");
inline const std::string& LOGGING_INFO = *new std::string("INFO");
inline const std::string& LOGGING_DEBUG = *new std::string("DEBUG");
inline const std::string& LOGGING_TRACE = *new std::string("TRACE");

// The level's name constant; "UNKNOWN" for a value that is none of the six.
const std::string& toString(LogLevel level);
// The level whose name equals text exactly; throws LogException
// "There is no '<text>' LogLevel defined." for any other text.
LogLevel fromString(const std::string& text);

}  // namespace Level
}  // namespace Log
}  // namespace Zavo

#endif
