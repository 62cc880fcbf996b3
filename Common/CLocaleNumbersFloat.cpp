// The floating-point readers, one source for every system: std::from_chars rounds each text
// once, correctly and without a locale, where the C runtimes differ in their last bit, in the
// forms they know (hexadecimal, infinity, NaN) and, on Windows, have no float reader at all.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <type_traits>

#include "CLocaleNumbers.h"
#include "CLocaleNumbersRange.h"

namespace CLocaleNumbers {

namespace {

// isspace in the "C" locale.
bool isBlank(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The end of a hexadecimal number from its first digit: digits with at most one point, then
// perhaps 'p', a sign and the digits of a power of two (a second sign ends the number there).
const char* hexNumberEnd(const char* at) {
  bool point = false;
  for (; isDigit(*at, true) || (*at == '.' && !point); ++at) point = point || *at == '.';
  if (*at != 'p' && *at != 'P') return at;
  const char* digit = at + ((at[1] == '-' || at[1] == '+') ? 2 : 1);
  if (*digit < '0' || *digit > '9') return at;
  while (*digit >= '0' && *digit <= '9') ++digit;
  return digit;
}

// Whether the C library reports the number text [first, last), read as magnitude (its sign
// dropped), as beyond the range (ERANGE) though it is not out of it: when the number is not
// exactly the magnitude and lies below the smallest normal number even when rounded to the
// type's precision with no bound on the exponent (glibc looks for tininess after rounding).
template <class T>
bool underflows(const char* first, const char* last, bool hex, T magnitude) {
  using Limits = std::numeric_limits<T>;
  constexpr int kDigits = Limits::digits;
  constexpr int kSmallestNormal = Limits::min_exponent - 1;  // Limits::min() is 2^this
  if (!(magnitude <= Limits::min())) return false;
  if (magnitude == Limits::min()) {
    // Half-way between it and the number one step below it at the type's precision.
    const uint64_t halfWay = (uint64_t{1} << (kDigits + 1)) - 1;
    return compareWithBinary(first, last, hex, halfWay, kSmallestNormal - kDigits - 1) < 0;
  }
  const auto steps = static_cast<uint64_t>(magnitude / Limits::denorm_min());
  return compareWithBinary(first, last, hex, steps, kSmallestNormal - kDigits + 1) != 0;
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
  constexpr long long kWrittenBound = 1LL << 56;
  uint64_t mantissa = 0;
  long long exponent = 0;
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
      // However long it is written; it stops growing far beyond the powers of this step.
      long long written = 0;
      for (; digit != last && *digit >= '0' && *digit <= '9'; ++digit)
        if (written < kWrittenBound) written = written * 10 + (*digit - '0');
      exponent += at[1] == '-' ? -written : written;
      at = digit;
    }
  }
  if (exponent < -kLargestPower || exponent > kLargestPower) return nullptr;
  T power = 1;
  for (long long i = 0; i < (exponent < 0 ? -exponent : exponent); ++i) power *= 10;
  const T integer = static_cast<T>(mantissa);
  value = exponent < 0 ? integer / power : integer * power;
  return at;
}

// As strtod and strtof: blanks skipped, a sign, then a decimal or "0x" hexadecimal number,
// an infinity or a NaN; beyond the type's range, infinity or zero of the number's sign and
// ERANGE, as for a number that is not exact and below the normal ones; end may be null.
template <class T>
T readFloat(const char* text, char** end) {
  const char* at = text;
  while (isBlank(*at)) ++at;
  const bool negative = *at == '-';
  if (*at == '-' || *at == '+') ++at;
  // "0x" without a hexadecimal digit after it is the number 0 before the 'x'.
  const bool hex = at[0] == '0' && (at[1] == 'x' || at[1] == 'X') &&
                   (isDigit(at[2], true) || (at[2] == '.' && isDigit(at[3], true)));
  const char* const number = hex ? at + 2 : at;
  const char* const last = hex ? hexNumberEnd(number) : number + std::strlen(number);
  T value = 0;
  std::from_chars_result result{number, std::errc::invalid_argument};
  if (const char* read = hex ? nullptr : readExactly(number, last, value)) {
    result = {read, std::errc{}};
  } else if (*number != '-') {  // from_chars takes a sign of its own: a second one is no number
    result = std::from_chars(number, last, value, hex ? std::chars_format::hex : std::chars_format::general);
    if (result.ec == std::errc{} && underflows(number, result.ptr, hex, std::fabs(value))) errno = ERANGE;
  }
  if (result.ec == std::errc::invalid_argument) {
    if (end != nullptr) *end = const_cast<char*>(text);
    return 0;
  }
  if (result.ec == std::errc::result_out_of_range) {
    value = orderOf(number, result.ptr, hex) > 0 ? std::numeric_limits<T>::infinity() : 0;
    errno = ERANGE;
  }
  if (end != nullptr) *end = const_cast<char*>(result.ptr);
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
