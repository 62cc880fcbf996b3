#ifndef ZAVO_UTIL_UTILEXCEPTION_H
#define ZAVO_UTIL_UTILEXCEPTION_H

#include <stdexcept>
#include <string>

namespace Zavo {
namespace Util {

// The failure of the utilities: file access, property files, text-to-number conversion.
class UtilException : public std::runtime_error {
 public:
  explicit UtilException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Util
}  // namespace Zavo

#endif
