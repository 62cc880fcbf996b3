/*
 * scan wraps each CLocaleNumbers reader and writes the value only when the reader consumed at
 * least one character. The 32-bit readers read 64 bits first and then clamp or wrap the result to
 * 32 bits. printFixed writes through std::to_chars, which never consults the locale.
 */
#include "QelNumberText.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <limits>

#include "CLocaleNumbers.h"

namespace {

// Reads with `read` (a CLocaleNumbers function) and tells whether a number was there.
template <class T, class Read>
bool scan(const char* text, T& value, Read read) {
  if (text == nullptr) return false;
  char* end = nullptr;
  const T parsed = read(text, &end);
  // An end pointer still at the start means no number was found, so the value stays untouched.
  if (end == text) return false;
  value = parsed;
  return true;
}

}  // namespace

bool scanLongLong(const char* text, longlong& value) {
  return scan(text, value,
              [](const char* s, char** end) { return longlong{CLocaleNumbers::toLongLong(s, end, 10)}; });
}

bool scanInt32(const char* text, int32_t& value) {
  longlong wide = 0;
  if (!scanLongLong(text, wide)) return false;
  constexpr longlong lowest = std::numeric_limits<int32_t>::min();
  constexpr longlong highest = std::numeric_limits<int32_t>::max();
  // Clamps to the 32-bit range: "5000000000" gives 2147483647 and "-5000000000" gives -2147483648.
  value = static_cast<int32_t>(wide < lowest ? lowest : wide > highest ? highest : wide);
  return true;
}

bool scanHex32(const char* text, uint32_t& value) {
  unsigned long long wide = 0;
  if (!scan(text, wide, [](const char* s, char** end) { return CLocaleNumbers::toUnsignedLongLong(s, end, 16); }))
    return false;
  constexpr unsigned long long highest = std::numeric_limits<uint32_t>::max();
  // As the 32-bit strtoul: a magnitude beyond 32 bits saturates, a negated one wraps.
  value = static_cast<uint32_t>(wide > highest && wide <= ~highest ? highest : wide);
  return true;
}

bool scanDouble(const char* text, double& value) {
  return scan(text, value, [](const char* s, char** end) { return CLocaleNumbers::toDouble(s, end); });
}

bool scanFloat(const char* text, float& value) {
  return scan(text, value, [](const char* s, char** end) { return CLocaleNumbers::toFloat(s, end); });
}

std::string printFixed(double value, int digits) {
  // The largest double has 309 integer digits.
  std::array<char, 400> buffer;
  const std::to_chars_result result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, digits);
  // to_chars writes no terminator; result.ptr marks the end of the text.
  return std::string(buffer.data(), result.ptr);
}
