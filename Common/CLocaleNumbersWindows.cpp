#include <locale.h>
#include <stdlib.h>

#include <cfloat>
#include <cmath>

#include "CLocaleNumbers.h"

namespace CLocaleNumbers {

namespace {

// Made once and kept for the process's life.
_locale_t cLocale() {
  static const _locale_t locale = _create_locale(LC_ALL, "C");
  return locale;
}

}  // namespace

long long toLongLong(const char* text, char** end, int base) {
  return _strtoi64_l(text, end, base, cLocale());
}

unsigned long long toUnsignedLongLong(const char* text, char** end, int base) {
  return _strtoui64_l(text, end, base, cLocale());
}

double toDouble(const char* text, char** end) {
  return _strtod_l(text, end, cLocale());
}

// The C runtime has no float reader with a locale: read as double, then rounded once more;
// beyond float's range, infinity as strtof gives it.
float toFloat(const char* text, char** end) {
  const double value = _strtod_l(text, end, cLocale());
  if (value > FLT_MAX) return HUGE_VALF;
  if (value < -FLT_MAX) return -HUGE_VALF;
  return static_cast<float>(value);
}

}  // namespace CLocaleNumbers
