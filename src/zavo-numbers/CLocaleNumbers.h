// The C library's number readers in the "C" locale whatever locale the process has set (the
// decimal point is '.'). The integer readers have one source per OS (CLocaleNumbersPosix.cpp,
// CLocaleNumbersWindows.cpp); the floating-point ones one for all (CLocaleNumbersFloat.cpp),
// so that a text gives the same bits on every system.
#ifndef ZAVO_NUMBERS_CLOCALENUMBERS_H
#define ZAVO_NUMBERS_CLOCALENUMBERS_H

namespace CLocaleNumbers {

// As strtoll and strtoull.
long long toLongLong(const char* text, char** end, int base);
unsigned long long toUnsignedLongLong(const char* text, char** end, int base);

// As glibc's strtod and strtof, on every system: the characters taken, the value correctly
// rounded (ties to even), and ERANGE on overflow and for a result below the normal range that
// is not exact (tininess after rounding). "nan(sequence)" gives a quiet NaN whose mantissa
// holds the low bits of the sequence read as strtoull reads it in base 0, when all of it is
// that number, and ERANGE when that number is beyond 64 bits; the C libraries of Windows keep
// no payload. Where glibc 2.36 strays from its own rule the readers keep the rule: glibc
// misses ERANGE on some inexact subnormal results (a remainder of 1/4, 1/8, ... of the last
// place; in decimal texts of 1/4 only) and rounds some subnormal texts to the number below the
// nearest one: hexadecimal ones, and decimal ones a remainder of 3/4 above it (strtof of the
// exact decimal of (2^22 + 3/4) x 2^-149 gives 2^22 x 2^-149).
// Texts of any length read as their value, an exponent balanced by 2^29 zeros and more too.
double toDouble(const char* text, char** end);
float toFloat(const char* text, char** end);

}  // namespace CLocaleNumbers

#endif
