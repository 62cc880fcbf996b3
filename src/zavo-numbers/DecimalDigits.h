#ifndef ZAVO_NUMBERS_DECIMALDIGITS_H
#define ZAVO_NUMBERS_DECIMALDIGITS_H

#include <cstdint>
#include <string_view>

// The one reader of the counts and numbers that configurations, command lines and protocol
// headers give (a bound, a manager number, a port, a length): decimal digits and nothing else. strtoul and its kin
// skip blanks and take a sign, which they wrap (" -1" is the largest number), so no check of
// the first character beside them can refuse what this refuses.
namespace DecimalDigits {

enum class Reading {
  Number,    // the whole text is digits, at most `most`
  Above,     // the whole text is digits, beyond `most`
  NoNumber,  // empty, a blank, a sign, or any other character
};

// Reads `text` whole, to its length: a NUL in it is a character like any other, and no digit.
// `value` is set only for Reading::Number.
Reading read(std::string_view text, uint64_t most, uint64_t& value);
// A C string (a command-line argument) to its NUL; a null text is no number.
Reading read(const char* text, uint64_t most, uint64_t& value);

}  // namespace DecimalDigits

#endif
