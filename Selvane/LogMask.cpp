/*
 * Reads a hexadecimal log mask. Leading white space is skipped and one sign may come before the
 * first hex digit. A value beyond 32 bits is clamped to all bits set.
 */
#include "LogMask.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

bool parseLogMask(const char* text, int32_t& mask) {
  if (text == nullptr) return false;
  const char* start = text;
  while (std::isspace(static_cast<unsigned char>(*start))) ++start;
  const char* digits = start;
  if (*digits == '+' || *digits == '-') ++digits;
  // Returns false when no hex digit follows the optional sign; `mask` is then left as it was.
  if (!std::isxdigit(static_cast<unsigned char>(*digits))) return false;
  errno = 0;
  const unsigned long long value = std::strtoull(start, nullptr, 16);
  const bool tooLarge = errno == ERANGE || value > UINT32_MAX;
  // Example: "123456789" exceeds UINT32_MAX, so it stores all 32 bits set, which is -1 as an
  // int32_t.
  mask = static_cast<int32_t>(tooLarge ? UINT32_MAX : static_cast<uint32_t>(value));
  return true;
}
