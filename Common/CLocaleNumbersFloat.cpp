// The floating-point readers, one source for every system: std::from_chars rounds each text
// once, correctly and without a locale, where the C runtimes differ in their last bit, in the
// forms they know (hexadecimal, infinity, NaN) and, on Windows, have no float reader at all.
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

#include "CLocaleNumbers.h"

namespace CLocaleNumbers {

namespace {

// isspace in the "C" locale.
bool isBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool isDigit(char c, bool hex) {
  return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// Out of its type's range, a number either overflowed or underflowed: the number text
// [first, last) lies below base^order and at or above base^(order - 1), base 10 or 2.
long orderOf(const char* first, const char* last, bool hex) {
  constexpr long kBound = 1L << 24;  // far beyond every type's range, far from overflowing
  long order = 0;
  bool significant = false;
  bool fraction = false;
  const char* at = first;
  for (; at != last && (isDigit(*at, hex) || *at == '.'); ++at) {
    if (*at == '.') {
      fraction = true;
      continue;
    }
    significant = significant || *at != '0';
    // The integer digits from the first significant one; the zeros after the point before it.
    if (!fraction && significant && order < kBound) ++order;
    if (fraction && !significant && order > -kBound) --order;
  }
  long exponent = 0;
  if (at != last) {
    const bool negative = at[1] == '-';
    for (at += (at[1] == '-' || at[1] == '+') ? 2 : 1; at != last && exponent < kBound; ++at)
      exponent = exponent * 10 + (*at - '0');
    if (negative) exponent = -exponent;
  }
  return (hex ? 4 * order : order) + exponent;
}

// A decimal number whose digits make an integer that the type holds exactly, scaled by a
// power of ten that it holds exactly too, is that integer times or divided by the power:
// one operation, rounded once. The C++ runtime of the 32-bit builds computes this step on the
// x87 unit, which rounds twice (first to 64 bits); this source is built with SSE2 arithmetic
// there. Null when the text [first, last) is not such a number.
template <class T>
const char* readExactly(const char* first, const char* last, T& value) {
  constexpr int kMantissaBits = std::numeric_limits<T>::digits;
  constexpr int kLargestPower = std::is_same_v<T, float> ? 10 : 22;
  uint64_t mantissa = 0;
  long exponent = 0;
  bool fraction = false;
  bool digits = false;
  const char* at = first;
  for (; at != last && ((*at >= '0' && *at <= '9') || (*at == '.' && !fraction)); ++at) {
    if (*at == '.') {
      fraction = true;
      continue;
    }
    digits = true;
    if (mantissa > (uint64_t{1} << kMantissaBits) / 10) return nullptr;
    mantissa = mantissa * 10 + static_cast<uint64_t>(*at - '0');
    if (fraction) --exponent;
  }
  if (!digits || mantissa > (uint64_t{1} << kMantissaBits)) return nullptr;
  if (at != last && (*at == 'e' || *at == 'E')) {
    const char* digit = at + ((at[1] == '-' || at[1] == '+') ? 2 : 1);
    if (digit != last && *digit >= '0' && *digit <= '9') {
      long written = 0;
      for (; digit != last && *digit >= '0' && *digit <= '9' && written <= kLargestPower * 2; ++digit)
        written = written * 10 + (*digit - '0');
      if (digit != last && *digit >= '0' && *digit <= '9') return nullptr;
      exponent += at[1] == '-' ? -written : written;
      at = digit;
    }
  }
  if (exponent < -kLargestPower || exponent > kLargestPower) return nullptr;
  T power = 1;
  for (long i = 0; i < (exponent < 0 ? -exponent : exponent); ++i) power *= 10;
  const T integer = static_cast<T>(mantissa);
  value = exponent < 0 ? integer / power : integer * power;
  return at;
}

// As strtod and strtof: blanks skipped, a sign, then a decimal or "0x" hexadecimal number,
// an infinity or a NaN; beyond the type's range, infinity or zero of the number's sign.
template <class T>
T readFloat(const char* text, char** end) {
  const char* at = text;
  while (isBlank(*at)) ++at;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  const char* const last = at + std::strlen(at);
  const bool hex = at[0] == '0' && (at[1] == 'x' || at[1] == 'X') && at[2] != '-';
  const char* const number = hex ? at + 2 : at;
  T value = 0;
  std::from_chars_result result{number, std::errc::invalid_argument};
  if (const char* read = hex ? nullptr : readExactly(number, last, value)) {
    result = {read, std::errc{}};
  } else if (*number != '-') {  // from_chars takes a sign of its own: a second one is no number
    result = std::from_chars(number, last, value, hex ? std::chars_format::hex : std::chars_format::general);
  }
  if (result.ec == std::errc::invalid_argument) {
    // "0x" without hexadecimal digits is the number 0 before the 'x'.
    if (!hex) {
      *end = const_cast<char*>(text);
      return 0;
    }
    result.ptr = at + 1;
  } else if (result.ec == std::errc::result_out_of_range) {
    value = orderOf(number, result.ptr, hex) > 0 ? std::numeric_limits<T>::infinity() : 0;
  }
  *end = const_cast<char*>(result.ptr);
  return negative ? -value : value;
}

}  // namespace

double toDouble(const char* text, char** end) {
  return readFloat<double>(text, end);
}

float toFloat(const char* text, char** end) {
  return readFloat<float>(text, end);
}

}  // namespace CLocaleNumbers
