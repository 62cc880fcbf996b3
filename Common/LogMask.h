#ifndef COMMON_LOGMASK_H
#define COMMON_LOGMASK_H

#include <cstdint>

// Reads the hexadecimal number at the start of `text` as C's "%x" does
// (leading white space, an optional sign that negates in 32 bits and "0x"
// allowed) into a 32-bit mask; a number beyond 32 bits gives all bits. False, with `mask` left as
// it is, when the text does not start with a number.
bool parseLogMask(const char* text, int32_t& mask);

#endif
