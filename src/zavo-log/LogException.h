#ifndef ZAVO_LOG_LOGEXCEPTION_H
#define ZAVO_LOG_LOGEXCEPTION_H

#include <stdexcept>
#include <string>

namespace Zavo {
namespace Log {

// The failure of the logging library: unknown level names, appenders that cannot write.
class LogException : public std::runtime_error {
 public:
  explicit LogException(const std::string& message) : std::runtime_error(message) {}
  // "<message> (<file>:<line>)".
  LogException(const std::string& message, const std::string& fileName, long lineNumber);
};

}  // namespace Log
}  // namespace Zavo

#endif
