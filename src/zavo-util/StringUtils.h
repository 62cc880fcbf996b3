#ifndef ZAVO_UTIL_STRINGUTILS_H
#define ZAVO_UTIL_STRINGUTILS_H

#include <string>
#include <vector>

namespace Zavo {
namespace Util {
namespace StringUtils {

// Never freed and inline: every unit that includes this header sees them set before its own
// statics, and they outlive static destruction.
inline const std::string& TRUE_STRING = *new std::string("true");
inline const std::string& FALSE_STRING = *new std::string("false");

// TRUE_STRING or FALSE_STRING themselves.
const std::string& toString(bool value);
std::string toString(int value);
std::string toString(long value);
std::string toString(unsigned int value);
std::string toString(long long value);
std::string toString(unsigned long long value);
std::string toString(const void* value);
// Fixed notation with the given number of decimals.
std::string toString(double value, unsigned int precision);
std::string toString(float value, unsigned int precision);

// Base-10, leading white space and sign allowed, saturating at the 32-bit range; anything
// left over throws UtilException "Can't convert <text> to integer". The empty text gives 0.
int stringToInt(const std::string& text);

// printf-style; the result is cut to its first 1023 characters.
std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

std::string toUpper(const std::string& text);

// Every non-overlapping occurrence, left to right; an empty search text changes nothing.
std::string replaceAll(const std::string& text, const std::string& search, const std::string& replacement);

// Appends the non-empty runs of text between characters of delimiters to tokens.
void tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters);

}  // namespace StringUtils
}  // namespace Util
}  // namespace Zavo

#endif
