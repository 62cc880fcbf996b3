// Where a number text lies against the edges of a floating-point type's range, for the
// floating-point readers (CLocaleNumbersFloat.cpp). A number text [first, last) is what
// strtod takes after the sign (and after "0x" when hex): digits with at most one point, then
// perhaps an exponent ('e' and a power of ten, or 'p' and a power of two).
#ifndef ZAVO_NUMBERS_CLOCALENUMBERSRANGE_H
#define ZAVO_NUMBERS_CLOCALENUMBERSRANGE_H

#include <cstdint>
#include <string>
#include <vector>

namespace CLocaleNumbers {

// A decimal digit, or a hexadecimal one when hex.
inline bool isDigit(char c, bool hex) {
  return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
}

// The text's order of magnitude: a number that is not zero lies below base^order and at or
// above base^(order - 1), base 10, or 2 when hex (then below 2^order, at or above 2^(order - 4)).
int64_t orderOf(const char* first, const char* last, bool hex);

// The place of the text's last significant digit: 10^place, or when hex the lowest bit set,
// 2^place; 0 for a text without one. A number m × 2^e with m odd and e below 0 has its last
// decimal digit at 10^e and its last bit at 2^e, so a text whose last place differs is not it.
int64_t lastPlaceOf(const char* first, const char* last, bool hex);

// The text's first 19 significant decimal digits as an integer, zeros after its last one.
uint64_t leadingDigitsOf(const char* first, const char* last);

// The numbers mantissa × 2^exponent of one exponent (at most 0), as the comparisons below take
// them. Such a number has some 770 decimal digits near the least normal double: the power of
// five that writes it in decimal is made here once, not for every comparison.
class BinaryExponent {
 public:
  explicit BinaryExponent(int exponent);
  int value() const { return exponent_; }
  // mantissa × 5^-exponent, the decimal digits of mantissa × 2^exponent, in limbs of nine
  // digits, the lowest first, none of the highest zero.
  std::vector<uint32_t> decimalLimbsOf(uint64_t mantissa) const;

 private:
  int exponent_;
  std::vector<uint32_t> fivePower_;  // 5^-exponent in limbs of nine decimal digits
};

// The sign of the text's number minus mantissa × 2^exponent: exactly, however many digits the
// text has.
int compareWithBinary(const char* first, const char* last, bool hex, uint64_t mantissa,
                      const BinaryExponent& exponent);

// The order and first 19 significant digits of mantissa × 2^exponent in base 10, as orderOf and
// leadingDigitsOf tell them of a text.
struct DecimalLead {
  int64_t order;
  uint64_t digits;
};
DecimalLead decimalLeadOf(uint64_t mantissa, const BinaryExponent& exponent);

// A short number text [first, last) of the same value as far as rounding to a double or a float
// and comparing with such a number or with one half-way between two can tell: "0.", the text's
// first 800 significant digits (32 when hex), a 1 after them for any later digit that is not
// zero, and the order as the exponent. Those numbers have at most 769 significant decimal
// digits and 57 significant bits, and none lies strictly between the short text's value and
// the text's.
std::string compactTextOf(const char* first, const char* last, bool hex);

}  // namespace CLocaleNumbers

#endif
