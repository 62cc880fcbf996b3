/*
 * Converts each value type to and from its one-line text form: bools as true or false, bytes as
 * two uppercase hex digits, integers in decimal, floats and doubles as the decimal of their bit
 * patterns, and strings with every byte outside 0x30..0x7F written as %XX. Readers are strict and
 * throw SerializerException on bad text, except that decimal values beyond the target range are
 * clamped. Type names map to EntryType codes by their position in one table.
 */
#include "Converter.h"

#include <cassert>
#include <cstring>
#include <limits>

#include "SerializerException.h"

namespace Zavo {
namespace Serializer {

const char HEX_CHARS[] = "0123456789ABCDEF";

namespace {

// strToType casts an index and toString(EntryType) indexes this table, so the order must follow
// the EntryType numbering.
const char* const TYPE_NAMES[] = {"bool",       "byte",        "short",        "int",
                                  "long",       "float",       "double",       "string",
                                  "bool_array", "byte_array",  "short_array",  "int_array",
                                  "long_array", "float_array", "double_array", "string_array"};
constexpr int32_t TYPE_COUNT = sizeof(TYPE_NAMES) / sizeof(TYPE_NAMES[0]);

// throwError ends the call with an exception, so the function never reaches its end without a
// value.
int xtod(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  SerializerException::throwError("Incorrect hex symbol %c", digit);
}

// Value of the first two hexadecimal digits; what follows them is ignored.
int xstrtod(std::string_view text) {
  if (text.size() < 2) SerializerException::throwError("Incorrect hex string %s", std::string(text).c_str());
  return xtod(text[0]) * 16 + xtod(text[1]);
}

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Strict base-10 conversion as strtol does it: leading blanks, one sign, digits that must reach the
// end of the text; an empty text is 0; values beyond [min, max] are clamped.
bool parseDecimal(std::string_view text, int64_t min, int64_t max, int64_t& result) {
  result = 0;
  if (text.empty()) return true;
  size_t i = 0;
  while (i < text.size() && isBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // The negative limit is |min| found as -(min + 1) + 1, so negating the smallest value never
  // overflows; for int32 it is 2147483648.
  const uint64_t limit = negative ? static_cast<uint64_t>(-(min + 1)) + 1 : static_cast<uint64_t>(max);
  const size_t digitsStart = i;
  uint64_t magnitude = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    // True when magnitude * 10 + digit would pass the limit. For int32, "2147483648" gives
    // 214748364 > 214748363 at the last digit, so it clamps to 2147483647. Later digits are still
    // consumed, so trailing text is still refused.
    if (overflow || magnitude > (limit - digit) / 10) {
      overflow = true;
    } else {
      magnitude = magnitude * 10 + digit;
    }
  }
  // A lone sign, blanks only or trailing blanks fail here.
  if (i == digitsStart || i != text.size()) return false;
  if (overflow) {
    result = negative ? min : max;
  } else if (negative) {
    // Written as -(m - 1) - 1 so that a magnitude of 2^63 never gets negated as an int64_t.
    result = magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1;
  } else {
    result = static_cast<int64_t>(magnitude);
  }
  return true;
}

int32_t strtoint(std::string_view text) {
  int64_t value;
  if (!parseDecimal(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), value))
    SerializerException::throwError("strtoint() : Can't convert string %s to number",
                                    std::string(text).c_str());
  return static_cast<int32_t>(value);
}

int64_t strtolong(std::string_view text) {
  int64_t value;
  if (!parseDecimal(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value))
    SerializerException::throwError("strtolong() : Can't convert string %s to number",
                                    std::string(text).c_str());
  return value;
}

void appendEscaped(std::string& out, char c) {
  const auto code = static_cast<unsigned char>(c);
  // '%' (0x25) is below 0x30 and so always escaped, keeping unescape unambiguous; a space becomes
  // "%20", so "B 2" is "B%202".
  if (code >= 0x30 && code <= 0x7F) {
    out += c;
  } else {
    out += '%';
    out += HEX_CHARS[code >> 4];
    out += HEX_CHARS[code & 0x0F];
  }
}

// A zero byte cannot live in a zero-terminated value, so it adds nothing, as an escaped zero does.
void appendWithoutZeros(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c != '\0') out += c;
  }
}

}  // namespace

EntryType Converter::strToType(std::string_view text) {
  for (int32_t code = 0; code < TYPE_COUNT; ++code) {
    if (text == TYPE_NAMES[code]) return static_cast<EntryType>(code);
  }
  SerializerException::throwError("EntryType %s doesn't exist", std::string(text).c_str());
}

bool Converter::strToBool(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  SerializerException::throwError("Incorrect value %s for boolean data type (true or false)",
                                  std::string(text).c_str());
}

signed char Converter::strToByte(std::string_view text) {
  const int value = xstrtod(text);
  // "FF" gives -1; digits after the first two are ignored.
  return static_cast<signed char>(value >= 0x80 ? value - 0x100 : value);
}

int16_t Converter::strToShort(std::string_view text) {
  // Parsed as int32 (clamped), then only the low 16 bits kept: "70000" gives 4464 and "-1" gives
  // -1.
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(strtoint(text)) & 0xFFFFu));
}

int32_t Converter::strToInt(std::string_view text) {
  return strtoint(text);
}

int64_t Converter::strToLong(std::string_view text) {
  return strtolong(text);
}

float Converter::strToFloat(std::string_view text) {
  // "1065353216" is the bit pattern 0x3F800000, that is 1.0f.
  const int32_t bits = strtoint(text);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

double Converter::strToDouble(std::string_view text) {
  const int64_t bits = strtolong(text);
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string Converter::unescape(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  // Text before the first '%' is copied as it stands; each later piece starts with two hex digits
  // naming one byte, and its remainder is copied literally: "%41BC" gives "ABC". An empty piece,
  // as in "%%" or a trailing '%', adds nothing; a piece of one character throws.
  size_t percent = text.find('%');
  appendWithoutZeros(result, text.substr(0, percent));
  while (percent != std::string_view::npos) {
    const size_t next = text.find('%', percent + 1);
    const std::string_view token = text.substr(
        percent + 1, next == std::string_view::npos ? std::string_view::npos : next - percent - 1);
    if (!token.empty()) {
      const char c = static_cast<char>(xstrtod(token));
      if (c != '\0') result += c;
      appendWithoutZeros(result, token.substr(2));
    }
    percent = next;
  }
  return result;
}

char* Converter::strToString(std::string_view text) {
  const std::string value = unescape(text);
  // unescape drops zero bytes, so strlen of the copy equals the decoded size.
  char* copy = new char[value.size() + 1];
  std::memcpy(copy, value.c_str(), value.size() + 1);
  return copy;
}

std::string Converter::toString(EntryType type) {
  assert(type >= 0 && type < TYPE_COUNT);
  // The assert stops debug builds; other builds return an empty name for an out-of-range code.
  return type >= 0 && type < TYPE_COUNT ? TYPE_NAMES[type] : std::string();
}

std::string Converter::toString(bool value) {
  return value ? "true" : "false";
}

std::string Converter::toString(signed char value) {
  const auto code = static_cast<unsigned char>(value);
  return std::string{HEX_CHARS[code >> 4], HEX_CHARS[code & 0x0F]};
}

std::string Converter::toString(int16_t value) {
  return std::to_string(value);
}

std::string Converter::toString(int32_t value) {
  return std::to_string(value);
}

std::string Converter::toString(int64_t value) {
  return std::to_string(value);
}

std::string Converter::toString(float value) {
  int32_t bits;
  // Writes the exact bit pattern, so a round trip through strToFloat keeps -0 and NaN payloads.
  std::memcpy(&bits, &value, sizeof bits);
  return std::to_string(bits);
}

std::string Converter::toString(double value) {
  int64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return std::to_string(bits);
}

std::string Converter::toString(char value) {
  std::string result;
  appendEscaped(result, value);
  return result;
}

std::string Converter::toString(const char* text) {
  return escape(text);
}

std::string Converter::escape(std::string_view text) {
  std::string result;
  // Each byte becomes at most three characters.
  result.reserve(text.size() * 3);
  for (char c : text) appendEscaped(result, c);
  return result;
}

}  // namespace Serializer
}  // namespace Zavo
