/*
 * Puts the location into the base's message once, e.g. "disk full (A.cpp:12)".
 */
#include "LogException.h"

namespace Zavo {
namespace Log {

LogException::LogException(const std::string& message, const std::string& fileName, long lineNumber)
    : std::runtime_error(message + " (" + fileName + ":" + std::to_string(lineNumber) + ")") {}

}  // namespace Log
}  // namespace Zavo
