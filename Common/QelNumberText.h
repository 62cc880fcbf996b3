#ifndef COMMON_QELNUMBERTEXT_H
#define COMMON_QELNUMBERTEXT_H

#include <cstdint>
#include <string>

#include "kivDataEntry.h"

// Numbers read from and written to texts in the C locale, whatever locale the
// process or the thread runs in. The readers behave as the C library's scanf
// conversions on the 32-bit platform: leading blanks are skipped, text after
// the number is ignored, a text without a number fails (false, value
// untouched), and a number beyond the target saturates at its end.

// "%Ld"
bool scanLongLong(const char* text, longlong& value);
// "%ld" and "%d" of 32 bits.
bool scanInt32(const char* text, int32_t& value);
// "%lx" and "%x" of 32 bits.
bool scanHex32(const char* text, uint32_t& value);
// "%lf"
bool scanDouble(const char* text, double& value);
// "%f"
bool scanFloat(const char* text, float& value);

// printf's "%.<digits>f", never cut.
std::string printFixed(double value, int digits);

#endif
