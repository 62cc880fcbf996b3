#include "CLocaleNumbersRange.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace CLocaleNumbers {

namespace {

constexpr uint32_t kDecimalLimb = 1000000000;     // nine decimal digits
constexpr uint32_t kHexLimb = uint32_t{1} << 28;  // seven hexadecimal digits

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// value in limbs of `base`, the lowest first; none for 0.
std::vector<uint32_t> limbsOf(uint64_t value, uint32_t base) {
  std::vector<uint32_t> limbs;
  for (; value != 0; value /= base) limbs.push_back(static_cast<uint32_t>(value % base));
  return limbs;
}

// 5^power in limbs of nine decimal digits, the lowest first.
std::vector<uint32_t> powerOfFive(int power) {
  std::vector<uint32_t> limbs{1};
  for (; power > 0; power -= 13) {
    uint64_t factor = 1;
    for (int i = 0; i < (power < 13 ? power : 13); ++i) factor *= 5;
    uint64_t carry = 0;
    for (uint32_t& limb : limbs) {
      carry += limb * factor;
      limb = static_cast<uint32_t>(carry % kDecimalLimb);
      carry /= kDecimalLimb;
    }
    for (; carry != 0; carry /= kDecimalLimb) limbs.push_back(static_cast<uint32_t>(carry % kDecimalLimb));
  }
  return limbs;
}

// The digits of a number in limbs of nine decimal or seven hexadecimal digits (the lowest
// first), most significant first, none leading.
std::vector<int> digitsOf(const std::vector<uint32_t>& limbs, bool hex) {
  const size_t perLimb = hex ? 7 : 9;
  std::vector<int> digits(limbs.size() * perLimb);
  auto digit = digits.rbegin();
  for (uint32_t limb : limbs) {
    for (size_t place = 0; place < perLimb; ++place, ++digit) {
      *digit = static_cast<int>(hex ? limb & 0xf : limb % 10);
      limb = hex ? limb >> 4 : limb / 10;
    }
  }
  digits.erase(digits.begin(), std::find_if(digits.begin(), digits.end(), [](int d) { return d != 0; }));
  return digits;
}

// The exponent written from `at` on ('e' or 'p', a sign, digits) to last; 0 when at is last.
// It stops growing far beyond every type's range and far from overflowing.
int64_t writtenExponent(const char* at, const char* last) {
  constexpr int64_t kBound = int64_t{1} << 56;
  int64_t exponent = 0;
  if (at != last) {
    const bool negative = at[1] == '-';
    for (at += (at[1] == '-' || at[1] == '+') ? 2 : 1; at != last; ++at)
      if (exponent < kBound) exponent = exponent * 10 + (*at - '0');
    if (negative) exponent = -exponent;
  }
  return exponent;
}

// Past the zeros from at, eight at a time: a long text is mostly zeros.
const char* skipZeros(const char* at, const char* last) {
  constexpr uint64_t kEightZeros = 0x3030303030303030;
  uint64_t eight = 0;
  for (; last - at >= 8; at += 8) {
    std::memcpy(&eight, at, sizeof eight);
    if (eight != kEightZeros) break;
  }
  while (at != last && *at == '0') ++at;
  return at;
}

// The first `c` in [at, last), or last.
const char* find(const char* at, const char* last, char c) {
  const void* found = std::memchr(at, c, static_cast<size_t>(last - at));
  return found != nullptr ? static_cast<const char*>(found) : last;
}

const char* firstSignificant(const char* first, const char* last) {
  while (first != last && (*first == '0' || *first == '.')) ++first;
  return first;
}

// Hands each digit of the mantissa to `take` with whether it comes after the point; returns
// where the mantissa ends.
template <typename Take>
const char* eachMantissaDigit(const char* first, const char* last, bool hex, Take take) {
  bool fraction = false;
  const char* at = first;
  for (; at != last && (isDigit(*at, hex) || *at == '.'); ++at) {
    if (*at == '.') {
      fraction = true;
      continue;
    }
    take(*at, fraction);
  }
  return at;
}

}  // namespace

int64_t orderOf(const char* first, const char* last, bool hex) {
  int64_t order = 0;
  bool significant = false;
  const char* at = eachMantissaDigit(first, last, hex, [&](char digit, bool fraction) {
    significant = significant || digit != '0';
    // The integer digits from the first significant one; the zeros after the point before it.
    if (!fraction && significant) ++order;
    if (fraction && !significant) --order;
  });
  return (hex ? 4 * order : order) + writtenExponent(at, last);
}

int64_t lastPlaceOf(const char* first, const char* last, bool hex) {
  int64_t integerDigits = 0;
  int64_t index = 0;
  int64_t lastIndex = -1;
  int lastValue = 0;
  const char* at = eachMantissaDigit(first, last, hex, [&](char digit, bool fraction) {
    if (!fraction) ++integerDigits;
    if (digit != '0') {
      lastIndex = index;
      lastValue = digitValue(digit);
    }
    ++index;
  });
  if (lastIndex < 0) return 0;
  const int64_t place = integerDigits - 1 - lastIndex;
  if (!hex) return place + writtenExponent(at, last);
  int lowestBit = 0;
  for (; (lastValue & 1) == 0; lastValue >>= 1) ++lowestBit;
  return 4 * place + lowestBit + writtenExponent(at, last);
}

uint64_t leadingDigitsOf(const char* first, const char* last) {
  uint64_t digits = 0;
  int count = 0;
  for (const char* at = firstSignificant(first, last); count < 19; ++count) {
    while (at != last && *at == '.') ++at;
    const bool digit = at != last && isDigit(*at, false);
    digits = digits * 10 + (digit ? static_cast<uint64_t>(*at++ - '0') : 0);
  }
  return digits;
}

BinaryExponent::BinaryExponent(int exponent) : exponent_(exponent), fivePower_(powerOfFive(-exponent)) {}

std::vector<uint32_t> BinaryExponent::decimalLimbsOf(uint64_t mantissa) const {
  const std::vector<uint32_t> factor = limbsOf(mantissa, kDecimalLimb);
  std::vector<uint32_t> product(factor.size() + fivePower_.size());
  for (size_t i = 0; i < factor.size(); ++i) {
    // Below 10^18 + 10^9 at every step: the carry stays below a limb.
    uint64_t carry = 0;
    for (size_t j = 0; j < fivePower_.size(); ++j) {
      carry += product[i + j] + uint64_t{factor[i]} * fivePower_[j];
      product[i + j] = static_cast<uint32_t>(carry % kDecimalLimb);
      carry /= kDecimalLimb;
    }
    product[i + fivePower_.size()] = static_cast<uint32_t>(carry);
  }
  while (!product.empty() && product.back() == 0) product.pop_back();
  return product;
}

DecimalLead decimalLeadOf(uint64_t mantissa, const BinaryExponent& exponent) {
  const std::vector<int> digits = digitsOf(exponent.decimalLimbsOf(mantissa), false);
  uint64_t lead = 0;
  for (size_t i = 0; i < 19; ++i) lead = lead * 10 + static_cast<uint64_t>(i < digits.size() ? digits[i] : 0);
  return {static_cast<int64_t>(digits.size()) + exponent.value(), lead};
}

std::string compactTextOf(const char* first, const char* last, bool hex) {
  // Zeros skipped in runs: the order counts the integer digits from the first significant one,
  // less the zeros after the point before it.
  const size_t kept = hex ? 32 : 800;
  const char* at = skipZeros(first, last);
  bool fraction = at != last && *at == '.';
  int64_t order = 0;
  if (fraction) {
    const char* zeros = ++at;
    at = skipZeros(at, last);
    order = zeros - at;
  }
  if (at == last || !isDigit(*at, hex)) return "0";
  std::string text = "0.";
  for (; at != last && text.size() < 2 + kept; ++at) {
    if (*at == '.' && !fraction) {
      fraction = true;
    } else if (isDigit(*at, hex)) {
      text += *at;
      if (!fraction) ++order;
    } else {
      break;
    }
  }
  // The later digits, up to the exponent's mark (which no digit is), add a 1 when one of them is
  // not zero, and those before the point their count to the order.
  const char* const mark = find(at, last, hex ? 'p' : 'e');
  const char* const mantissaEnd = find(at, mark, hex ? 'P' : 'E');
  const char* const integerEnd = fraction ? at : find(at, mantissaEnd, '.');
  order += integerEnd - at;
  const char* const fractionFirst = integerEnd != mantissaEnd && !fraction ? integerEnd + 1 : integerEnd;
  if (skipZeros(at, integerEnd) != integerEnd || skipZeros(fractionFirst, mantissaEnd) != mantissaEnd) text += '1';
  text += hex ? 'p' : 'e';
  text += std::to_string((hex ? 4 * order : order) + writtenExponent(mantissaEnd, last));
  return text;
}

int compareWithBinary(const char* first, const char* last, bool hex, uint64_t mantissa,
                      const BinaryExponent& exponent) {
  const int64_t order = orderOf(first, last, hex);
  // The binary number's digits in the text's base and the place of its last one: 10^unit, or
  // 2^unit in steps of four bits lined up with the text's hexadecimal digits.
  std::vector<int> digits;
  int64_t unit = exponent.value();
  if (hex) {
    const int shift = static_cast<int>(((unit - order) % 4 + 4) % 4);
    digits = digitsOf(limbsOf(mantissa << shift, kHexLimb), true);
    unit -= shift;
  } else {
    digits = digitsOf(exponent.decimalLimbsOf(mantissa), false);
  }
  // The text's significant digits down to the binary number's last place, then what is below it.
  const int64_t count = (order - unit) / (hex ? 4 : 1);
  const char* at = firstSignificant(first, last);
  if (at == last || !isDigit(*at, hex)) return mantissa == 0 ? 0 : -1;
  if (mantissa == 0) return 1;
  if (count != static_cast<int64_t>(digits.size()))
    return count > static_cast<int64_t>(digits.size()) ? 1 : -1;
  for (int digit : digits) {
    while (at != last && *at == '.') ++at;
    const int textDigit = at != last && isDigit(*at, hex) ? digitValue(*at++) : 0;
    if (textDigit != digit) return textDigit > digit ? 1 : -1;
  }
  for (; at != last && (isDigit(*at, hex) || *at == '.'); ++at)
    if (*at != '0' && *at != '.') return 1;
  return 0;
}

}  // namespace CLocaleNumbers
