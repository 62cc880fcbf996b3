/*
 * Reads a property file into a sorted map of key to value and answers lookups, edits and listings
 * from it. The constructor skips empty lines and lines starting with '#', and passes every other
 * line to parseLine. parseLine splits the line at '=', trims both sides, checks them against the
 * allowed symbol sets and stores the pair, stopping at the first fault with a UtilException.
 * setProperty applies the same checks to untrimmed text.
 */
#include "Properties.h"

#include <string_view>

#include "FileUtils.h"
#include "StringUtils.h"
#include "UtilException.h"

namespace Zavo {
namespace Util {

namespace {

// Constant data, so that properties read during static initialisation find them ready.
constexpr char WHITESPACES[] = " \t\f\v\n\r";
constexpr char ALLOWED_KEY_SYMBOLS[] = "-_.";
constexpr char ALLOWED_VALUE_SYMBOLS[] = "-_.:/\\ ";
constexpr char ALLOWED_SYMBOLS_TEXT[] = "Allowed symbols are letters, digits and ";

// Plain ASCII ranges, so the result does not depend on the locale, and bytes of 128 and above,
// such as UTF-8 letters, fail.
bool isAsciiAlphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool verifyProperty(const std::string& text, std::string_view symbols) {
  for (const char c : text) {
    // The string_view stops before the array's terminating zero, so a zero byte in the text is
    // rejected too; an empty text has nothing to reject and passes.
    if (!isAsciiAlphanumeric(c) && symbols.find(c) == std::string::npos) return false;
  }
  return true;
}

// Empty when the text is white space only.
std::string trim(const std::string& text) {
  const std::string::size_type first = text.find_first_not_of(WHITESPACES);
  if (first == std::string::npos) return std::string();
  const std::string::size_type last = text.find_last_not_of(WHITESPACES);
  // For "  INFO  " first is 2 and last is 5, so substr(2, 4) gives "INFO"; a trailing "\r" from a
  // CRLF line is stripped the same way.
  return text.substr(first, last - first + 1);
}

}  // namespace

Properties::Properties(const std::string& fileName) {
  std::vector<std::string> lines;
  FileUtils::readFileLines(fileName, lines);
  unsigned int lineNumber = 0;
  for (const std::string& line : lines) {
    ++lineNumber;
    // The counter moves before the skip, so reported numbers include skipped lines; only a '#' in
    // the first column marks a comment, so "  # note" still reaches parseLine.
    if (line.empty() || line[0] == '#') continue;
    parseLine(fileName, line, lineNumber);
  }
}

void Properties::parseLine(const std::string& fileName, const std::string& line, unsigned int lineNumber) {
  const std::string where = "Property file " + fileName;
  const std::string onLine = " on line " + StringUtils::toString(lineNumber);
  std::vector<std::string> parts;
  // Empty pieces are dropped, so "key==v1" and "=k2=v2" give two parts and pass, while "a=b=c"
  // gives three and "key=" or a blank line gives one.
  StringUtils::tokenize(line, parts, "=");
  if (parts.size() != 2) throw UtilException(where + " contains a malformed property" + onLine);

  const std::string key = trim(parts[0]);
  if (key.empty()) throw UtilException(where + " contains no key" + onLine);
  if (!verifyProperty(key, ALLOWED_KEY_SYMBOLS)) {
    throw UtilException(where + " contains a malformed key" + onLine + ". " + ALLOWED_SYMBOLS_TEXT +
                        ALLOWED_KEY_SYMBOLS);
  }
  const std::string value = trim(parts[1]);
  if (value.empty()) throw UtilException(where + " contains no value" + onLine);
  if (!verifyProperty(value, ALLOWED_VALUE_SYMBOLS)) {
    throw UtilException(where + " contains a malformed value" + onLine + ". " + ALLOWED_SYMBOLS_TEXT +
                        ALLOWED_VALUE_SYMBOLS);
  }
  // emplace keeps an existing entry and returns false, so a repeated key fails even when its value
  // is equal.
  if (!properties_.emplace(key, value).second) {
    throw UtilException(where + " contains a property redefinition" + onLine + "; key = '" + key + "'");
  }
}

bool Properties::getProperty(const std::string& key, std::string& value) const {
  const auto found = properties_.find(key);
  if (found == properties_.end()) return false;
  value = found->second;
  return true;
}

void Properties::setProperty(const std::string& key, const std::string& value) {
  // Both checks come before any change, so a throw leaves the map as it was.
  if (!verifyProperty(key, ALLOWED_KEY_SYMBOLS)) {
    throw UtilException("Property name " + key + " is malformed. " + ALLOWED_SYMBOLS_TEXT +
                        ALLOWED_KEY_SYMBOLS);
  }
  if (!verifyProperty(value, ALLOWED_VALUE_SYMBOLS)) {
    throw UtilException("Property value " + value + " is malformed. " + ALLOWED_SYMBOLS_TEXT +
                        ALLOWED_VALUE_SYMBOLS);
  }
  if (value.empty()) {
    properties_.erase(key);
  } else {
    properties_[key] = value;
  }
}

std::vector<std::string> Properties::getKeys() const {
  std::vector<std::string> keys;
  keys.reserve(properties_.size());
  for (const auto& property : properties_) keys.push_back(property.first);
  return keys;
}

std::string Properties::toString() const {
  std::string text;
  for (const auto& property : properties_) text += property.first + "=" + property.second + "\n";
  return text;
}

}  // namespace Util
}  // namespace Zavo
