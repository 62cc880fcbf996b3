// The floating-point readers, one source for every system: std::from_chars rounds each text
// once, correctly and without a locale, where the C runtimes differ in their last bit, in the
// forms they know (hexadecimal, infinity, NaN) and, on Windows, have no float reader at all.

// The exact step below (readExactly) rounds once only where doubles are computed as doubles:
// the x87 unit rounds first to 64 bits, and some texts would then read a last bit off. A build
// that computes so (plain -m32) is refused here rather than reading otherwise.
#if (defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0) || \
    (defined(__i386__) && !defined(__SSE2_MATH__))
#error \
    "the number reader needs SSE2 arithmetic, not the x87 unit: build for i386 with -msse2 -mfpmath=sse (as cmake/linux-i386.cmake and cmake/mingw-w64-i686.cmake do)"
#endif

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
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

// Whether the text at `at` begins with `word` (lowercase letters) in any case.
bool startsWithWord(const char* at, const char* word) {
  for (; *word != '\0'; ++at, ++word)
    if ((*at | 0x20) != *word) return false;
  return true;
}

// Past the digits from at, in runs that the C library takes many at a time: a long decimal
// text is mostly digits, a long hexadecimal one mostly zeros.
const char* skipDigits(const char* at, bool hex) {
  if (!hex) return at + std::strspn(at, "0123456789");
  for (;;) {
    if (*at == '0') {
      at += std::strspn(at, "0");
    } else if (isDigit(*at, true)) {
      ++at;
    } else {
      return at;
    }
  }
}

// The end of a number: digits with at most one point, then perhaps the exponent ('e', or 'p'
// when hex), a sign and its digits (a second sign ends the number there); `first` itself when
// no digit is there. Nothing after the number's end is read but what tells that it ends there.
const char* numberEnd(const char* const first, bool hex) {
  const char* at = skipDigits(first, hex);
  bool digits = at != first;
  if (*at == '.') {
    const char* const fraction = at + 1;
    at = skipDigits(fraction, hex);
    digits = digits || at != fraction;
  }
  if (!digits) return first;
  const char mark = hex ? 'p' : 'e';
  if (*at != mark && *at != mark - 'a' + 'A') return at;
  const char* digit = at + ((at[1] == '-' || at[1] == '+') ? 2 : 1);
  if (*digit < '0' || *digit > '9') return at;
  while (*digit >= '0' && *digit <= '9') ++digit;
  return digit;
}

int trailingZeroBits(uint64_t value) {
  int count = 0;
  for (; value != 0 && (value & 1) == 0; value >>= 1) ++count;
  return count;
}

// Whether the C library reports the number text [first, last), read as magnitude (its sign
// dropped), as beyond the range (ERANGE) though it is not out of it: when the number is not
// exactly the magnitude and lies below the smallest normal number even when rounded to the
// type's precision with no bound on the exponent (tininess after rounding). The exact
// comparison builds some 750 decimal digits: the cheap tests before it decide every text but
// those that agree with the number to its last place or to 19 digits.
template <class T>
bool underflows(const char* first, const char* last, bool hex, T magnitude) {
  using Limits = std::numeric_limits<T>;
  constexpr int kDigits = Limits::digits;
  constexpr int kSmallestNormal = Limits::min_exponent - 1;  // Limits::min() is 2^this
  if (!(magnitude <= Limits::min())) return false;
  if (magnitude == Limits::min()) {
    // Half-way between it and the number one step below it at the type's precision.
    const uint64_t halfWay = (uint64_t{1} << (kDigits + 1)) - 1;
    static const BinaryExponent halfWayExponent(kSmallestNormal - kDigits - 1);
    if (!hex) {
      static const DecimalLead lead = decimalLeadOf(halfWay, halfWayExponent);
      const int64_t order = orderOf(first, last, false);
      if (order != lead.order) return order < lead.order;
      const uint64_t digits = leadingDigitsOf(first, last);
      if (digits != lead.digits) return digits < lead.digits;
    }
    return compareWithBinary(first, last, hex, halfWay, halfWayExponent) < 0;
  }
  constexpr int kStepExponent = kSmallestNormal - kDigits + 1;
  // Below the least normal number, the multiples of the least subnormal one are exact, and
  // a hexadecimal text is one when no bit of it lies below that step.
  if (hex) return lastPlaceOf(first, last, true) < kStepExponent;
  const auto steps = static_cast<uint64_t>(magnitude / Limits::denorm_min());
  if (steps != 0 && lastPlaceOf(first, last, false) != kStepExponent + trailingZeroBits(steps)) return true;
  static const BinaryExponent stepExponent(kStepExponent);
  return compareWithBinary(first, last, false, steps, stepExponent) != 0;
}

// A decimal number whose digits make an integer that the type holds exactly, scaled by a
// power of ten that it holds exactly too, is that integer times or divided by the power:
// one operation, rounded once. The C++ runtime of the 32-bit builds computes this step on the
// x87 unit, which rounds twice (first to 64 bits); this source is built with SSE2 arithmetic
// there (refused above otherwise). Null when the number text at `first` is not such a number.
template <class T>
const char* readExactly(const char* first, T& value) {
  constexpr int kMantissaBits = std::numeric_limits<T>::digits;
  constexpr int kLargestPower = std::is_same_v<T, float> ? 10 : 22;
  constexpr long long kWrittenBound = 1LL << 56;
  uint64_t mantissa = 0;
  long long exponent = 0;
  bool fraction = false;
  bool digits = false;
  const char* at = first;
  for (; (*at >= '0' && *at <= '9') || (*at == '.' && !fraction); ++at) {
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
  if (*at == 'e' || *at == 'E') {
    const char* digit = at + ((at[1] == '-' || at[1] == '+') ? 2 : 1);
    if (*digit >= '0' && *digit <= '9') {
      // However long it is written; it stops growing far beyond the powers of this step.
      long long written = 0;
      for (; *digit >= '0' && *digit <= '9'; ++digit)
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

// The payload of "nan(sequence)" as glibc's strtod and strtof take it: the sequence read as
// strtoull reads it in base 0 ("0x" hexadecimal, a leading 0 octal), when all of it is that
// number; else none. A number beyond 64 bits gives all ones, and ERANGE as strtoull sets it,
// also when what follows it makes the sequence no number.
uint64_t nanPayloadOf(const char* first, const char* last) {
  int base = 10;
  const char* at = first;
  if (at != last && *at == '0') {
    base = 8;
    if (last - at > 2 && (at[1] == 'x' || at[1] == 'X') && isDigit(at[2], true)) {
      base = 16;
      at += 2;
    }
  }
  constexpr uint64_t kAllOnes = std::numeric_limits<uint64_t>::max();
  uint64_t payload = 0;
  bool beyond = false;
  for (; at != last; ++at) {
    const int digit = *at >= '0' && *at <= '9'   ? *at - '0'
                      : *at >= 'a' && *at <= 'z' ? *at - 'a' + 10
                      : *at >= 'A' && *at <= 'Z' ? *at - 'A' + 10
                                                 : base;
    if (digit >= base) break;
    const auto value = static_cast<uint64_t>(digit);
    if (payload > (kAllOnes - value) / static_cast<uint64_t>(base)) beyond = true;
    payload = beyond ? kAllOnes : payload * static_cast<uint64_t>(base) + value;
  }
  if (beyond) errno = ERANGE;
  return at == last ? payload : 0;
}

// "nan", perhaps followed by "(" letters, digits and '_' ")": a quiet NaN with the payload's
// low bits in its mantissa (all of them but the quiet bit's, which stays set). A sequence
// without its closing parenthesis is no part of the number.
template <class T>
T readNaN(const char* at, const char** read) {
  using Bits = std::conditional_t<std::is_same_v<T, float>, uint32_t, uint64_t>;
  constexpr Bits kMantissa = (Bits{1} << (std::numeric_limits<T>::digits - 1)) - 1;
  at += 3;
  uint64_t payload = 0;
  if (*at == '(') {
    const char* close = at + 1;
    while ((*close >= '0' && *close <= '9') || ((*close | 0x20) >= 'a' && (*close | 0x20) <= 'z') || *close == '_')
      ++close;
    if (*close == ')') {
      payload = nanPayloadOf(at + 1, close);
      at = close + 1;
    }
  }
  T value = std::numeric_limits<T>::quiet_NaN();
  Bits bits;
  std::memcpy(&bits, &value, sizeof bits);
  bits |= static_cast<Bits>(payload) & kMantissa;
  std::memcpy(&value, &bits, sizeof bits);
  *read = at;
  return value;
}

// Texts this long are read through their short form (compactTextOf): the C++ runtime's
// hexadecimal reader keeps the written exponent in an int, so a text of 2^29 digits and more
// that balances a larger one read as beyond the range. Shorter ones pay one comparison.
constexpr std::ptrdiff_t kLongText = std::ptrdiff_t{1} << 16;

// The number text [number, last) rounded into value by from_chars, ERANGE set as the C library
// sets it; the end of what was read, null when there was no number.
template <class T>
const char* readRounded(const char* number, const char* last, bool hex, T& value) {
  const std::from_chars_result result =
      std::from_chars(number, last, value, hex ? std::chars_format::hex : std::chars_format::general);
  if (result.ec == std::errc::invalid_argument) return nullptr;
  if (result.ec == std::errc::result_out_of_range) {
    value = orderOf(number, result.ptr, hex) > 0 ? std::numeric_limits<T>::infinity() : 0;
    errno = ERANGE;
  } else if (underflows(number, result.ptr, hex, std::fabs(value))) {
    errno = ERANGE;
  }
  return result.ptr;
}

// The number at `number` (after the sign, and after "0x" when hex) read into value, to its end
// as strtod reads it, not further: a short number before a long text costs its own length.
// The end of what was read, null when there was no number.
template <class T>
const char* readNumber(const char* number, bool hex, T& value) {
  if (const char* read = hex ? nullptr : readExactly(number, value)) return read;
  const char* const last = numberEnd(number, hex);
  if (last == number) return nullptr;
  if (last - number < kLongText) return readRounded(number, last, hex, value);
  const std::string compact = compactTextOf(number, last, hex);
  return readNumber(compact.c_str(), hex, value) == compact.c_str() + compact.size() ? last : nullptr;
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
  T value = 0;
  const char* read = readNumber(hex ? at + 2 : at, hex, value);
  if (read == nullptr && startsWithWord(at, "nan")) {
    value = readNaN<T>(at, &read);
  } else if (read == nullptr && startsWithWord(at, "inf")) {
    value = std::numeric_limits<T>::infinity();
    read = at + (startsWithWord(at + 3, "inity") ? 8 : 3);
  }
  if (end != nullptr) *end = const_cast<char*>(read != nullptr ? read : text);
  if (read == nullptr) return 0;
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
