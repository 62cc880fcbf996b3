/*
 * Converts numbers, pointers and booleans to text and back, and offers printf-style formatting,
 * upper-casing, replacement and splitting of std::string. The integer and pointer overloads go
 * through format and its fixed 1024-byte buffer. Floating-point values use printFixed instead,
 * which measures before it writes and so has no length limit.
 */
#include "StringUtils.h"

#include <cctype>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "UtilException.h"

namespace Zavo {
namespace Util {
namespace StringUtils {

namespace {

// Sizes the result from a first measuring pass, so no precision can overflow a buffer.
std::string printFixed(double value, unsigned int precision) {
  // %.*f takes the precision as an int, so larger unsigned values are clamped to INT_MAX.
  const int digits = precision > INT_MAX ? INT_MAX : static_cast<int>(precision);
  const int length = std::snprintf(nullptr, 0, "%.*f", digits, value);
  if (length < 0) return std::string();
  // One extra char for the zero that snprintf writes: for 3.14159 with precision 2 the length is 4
  // ("3.14"), the buffer 5, and the resize drops the zero.
  std::string result(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(&result[0], result.size(), "%.*f", digits, value);
  result.resize(static_cast<size_t>(length));
  return result;
}

}  // namespace

const std::string& toString(bool value) {
  return value ? TRUE_STRING : FALSE_STRING;
}

std::string toString(int value) {
  return format("%d", value);
}

std::string toString(long value) {
  return format("%ld", value);
}

std::string toString(unsigned int value) {
  return format("%u", value);
}

std::string toString(long long value) {
  return format("%lld", value);
}

std::string toString(unsigned long long value) {
  return format("%llu", value);
}

std::string toString(const void* value) {
  return format("%p", value);
}

std::string toString(double value, unsigned int precision) {
  return printFixed(value, precision);
}

std::string toString(float value, unsigned int precision) {
  return printFixed(static_cast<double>(value), precision);
}

int stringToInt(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const long value = std::strtol(begin, &end, 10);
  // strtol stops at the first character it cannot use, so trailing text or a trailing blank as in
  // "5 " leaves end short and throws; for the empty text end equals begin and the result is 0.
  if (end != begin + text.size()) throw UtilException("Can't convert " + text + " to integer");
  // strtol saturates only at the long range, so with a 64-bit long "3000000000" arrives whole and
  // is narrowed here to INT_MAX.
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

std::string format(const char* pattern, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, pattern);
  const int length = std::vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  if (length < 0) return std::string();
  // vsnprintf reports the untruncated length but writes at most 1023 characters and a zero, so the
  // result holds whatever fit.
  return buffer;
}

std::string toUpper(const std::string& text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return result;
}

std::string replaceAll(const std::string& text, const std::string& search, const std::string& replacement) {
  // An empty search matches at every position without moving scan, so the loop would never end.
  if (search.empty()) return text;
  std::string result;
  std::string::size_type scan = 0;
  for (;;) {
    const std::string::size_type found = text.find(search, scan);
    if (found == std::string::npos) break;
    result.append(text, scan, found - scan);
    result += replacement;
    // Scanning resumes past the match, so "aaa" with search "aa" and replacement "b" gives "ba".
    scan = found + search.size();
  }
  result.append(text, scan, std::string::npos);
  return result;
}

void tokenize(const std::string& text, std::vector<std::string>& tokens, const std::string& delimiters) {
  std::string::size_type start = text.find_first_not_of(delimiters);
  while (start != std::string::npos) {
    const std::string::size_type end = text.find_first_of(delimiters, start);
    tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    // Skips the whole run of delimiters, so "a==b" yields "a" and "b" with no empty token.
    start = text.find_first_not_of(delimiters, end);
  }
}

}  // namespace StringUtils
}  // namespace Util
}  // namespace Zavo
