// Where a number text lies against the edges of a floating-point type's range, for the
// floating-point readers (CLocaleNumbersFloat.cpp). A number text [first, last) is what
// strtod takes after the sign (and after "0x" when hex): digits with at most one point, then
// perhaps an exponent ('e' and a power of ten, or 'p' and a power of two).
#ifndef COMMON_CLOCALENUMBERSRANGE_H
#define COMMON_CLOCALENUMBERSRANGE_H

#include <cstdint>

namespace CLocaleNumbers {

// A decimal digit, or a hexadecimal one when hex.
bool isDigit(char c, bool hex);

// The text's order of magnitude: a number that is not zero lies below base^order and at or
// above base^(order - 1), base 10, or 2 when hex (then below 2^order, at or above 2^(order - 4)).
int64_t orderOf(const char* first, const char* last, bool hex);

// The sign of the text's number minus mantissa × 2^exponent (exponent at most 0): exactly,
// however many digits the text has.
int compareWithBinary(const char* first, const char* last, bool hex, uint64_t mantissa, int exponent);

}  // namespace CLocaleNumbers

#endif
