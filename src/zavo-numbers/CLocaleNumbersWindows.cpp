#include <locale.h>
#include <stdlib.h>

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

}  // namespace CLocaleNumbers
