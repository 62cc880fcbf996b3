/*
 * Parses a hexadecimal log mask with strtoull in base 16 and clamps any value past 32 bits to all
 * bits set.
 */
#include "LogMask.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

bool parseLogMask(const char* text, int32_t& mask) {
  if (text == nullptr) return false;
  const char* digits = text;
  while (std::isspace(static_cast<unsigned char>(*digits))) ++digits;
  const bool negative = *digits == '-';
  if (*digits == '+' || *digits == '-') ++digits;
  if (!std::isxdigit(static_cast<unsigned char>(*digits))) return false;
  errno = 0;
  const unsigned long long magnitude = std::strtoull(digits, nullptr, 16);
  uint32_t value = UINT32_MAX;
  if (errno != ERANGE && magnitude <= UINT32_MAX) {
    value = static_cast<uint32_t>(magnitude);
    // Negation wraps in 32 bits: "-1" gives 0xFFFFFFFF and "-0x10" gives 0xFFFFFFF0.
    if (negative) value = 0u - value;
  }
  mask = static_cast<int32_t>(value);
  return true;
}
