// The platform's text class declares `format`; the toolkit gives its body.
#include <cstdarg>
#include <cstdio>

#include "CharString.hxx"

void CharString::format(const char* fmt, ...) {
  // Longer results are cut at 511 characters.
  char buffer[512];
  va_list args;
  va_start(args, fmt);
  const int written = std::vsnprintf(buffer, sizeof(buffer), fmt, args);
  va_end(args);
  *this = written < 0 ? "" : buffer;
}
