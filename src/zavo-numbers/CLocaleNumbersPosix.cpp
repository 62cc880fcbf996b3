#include <locale.h>
#include <stdlib.h>

#include "CLocaleNumbers.h"

namespace CLocaleNumbers {

namespace {

// The C locale's own object: glibc gives it without allocating.
locale_t cLocale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

}  // namespace

long long toLongLong(const char* text, char** end, int base) {
  return strtoll_l(text, end, base, cLocale());
}

unsigned long long toUnsignedLongLong(const char* text, char** end, int base) {
  return strtoull_l(text, end, base, cLocale());
}

}  // namespace CLocaleNumbers
