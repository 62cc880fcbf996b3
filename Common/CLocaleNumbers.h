// The C library's number readers in the "C" locale whatever locale the process has set (the
// decimal point is '.'). The integer readers have one source per OS (CLocaleNumbersPosix.cpp,
// CLocaleNumbersWindows.cpp); the floating-point ones one for all (CLocaleNumbersFloat.cpp),
// so that a text gives the same bits on every system.
#ifndef COMMON_CLOCALENUMBERS_H
#define COMMON_CLOCALENUMBERS_H

namespace CLocaleNumbers {

// As strtoll, strtoull, strtod and strtof.
long long toLongLong(const char* text, char** end, int base);
unsigned long long toUnsignedLongLong(const char* text, char** end, int base);
double toDouble(const char* text, char** end);
float toFloat(const char* text, char** end);

}  // namespace CLocaleNumbers

#endif
