/*
 * Measures the formatted message, formats it into a buffer of that size plus a terminator, and
 * throws it; a negative length leaves the message empty.
 */
#include "SerializerException.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Zavo {
namespace Serializer {

void SerializerException::throwError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  // The measuring vsnprintf uses up its argument list, so the second pass needs its own copy.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::vector<char> message(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
  if (length > 0) std::vsnprintf(message.data(), message.size(), format, args);
  va_end(args);
  throw SerializerException(message.data());
}

}  // namespace Serializer
}  // namespace Zavo
