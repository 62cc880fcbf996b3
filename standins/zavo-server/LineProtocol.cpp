/*
 * Parses one request line into a LineRequest and writes stored entries back as line text.
 * parseRequestLine reads the verb, device and property as names through Words, a forward-only
 * cursor over the line. For set it then reads one or more tag=type:value items into the request's
 * kivData. Any fault throws LineError at once. formatLineData walks the container and writes each
 * entry as tag=type:value, quoting strings with the same escapes the parser reads and printing
 * numbers in the classic locale.
 */
#include "LineProtocol.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>
#include <vector>

#include "CLocaleNumbers.h"
#include "kivDataEntry.h"

namespace {

// Longest word checked accepts, for a tag, type, device, property or value word; a 129-byte device
// name fails as too long.
constexpr size_t kNameMaxLength = 128;

// The blank-separated words of the line; a word that starts with a double quote ends at
// the closing one, with \" and \\ taken as the character.
class Words {
 public:
  // Keeps a reference to the line, not a copy, so the string must outlive this object, as
  // parseRequestLine's argument does.
  explicit Words(const std::string& line) : line_(line) {}

  // Skips spaces only, which also moves the cursor past the separator before the next word; a tab
  // stays and later fails as a bad character.
  bool atEnd() {
    while (at_ < line_.size() && line_[at_] == ' ') ++at_;
    return at_ >= line_.size();
  }

  // A name: printable, no blank, no quote.
  std::string name(const char* what) {
    // Reads up to the next space; checked then refuses any quote, control or non-ASCII byte inside
    // the word.
    if (atEnd()) throw LineError(std::string("missing ") + what);
    std::string word;
    while (at_ < line_.size() && line_[at_] != ' ') word += line_[at_++];
    return checked(word, what);
  }

  // <tag>=<type>:<value> into `values`.
  void item(kivData& values) {
    // Tag and type stop at their separator or at a space, so "a =int:1" fails as a missing '='
    // after tag.
    const std::string tag = upTo('=', "tag");
    // A tag given twice in one line is an error, whatever its types.
    if (values.contains(tag.c_str())) throw LineError("tag " + escapedLineText(tag) + " given twice");
    const std::string type = upTo(':', "type");
    // A string value starts right after the colon and may hold spaces, as in name=string:"a b".
    if (type == "string") {
      values.insert(tag.c_str(), quoted().c_str());
      return;
    }
    // Every other type takes one space-free word as its text.
    const std::string text = name("value");
    if (type == "bool") {
      // Only the exact lowercase words are accepted; 1 or TRUE fail.
      if (text != "true" && text != "false") throw LineError("bool value is true or false");
      values.insert(tag.c_str(), text == "true");
    } else if (type == "byte") {
      // The range is checked before the narrowing cast, so byte:128 fails instead of wrapping to
      // -128.
      values.insert(tag.c_str(), static_cast<signed char>(integer(text, -128, 127)));
    } else if (type == "short") {
      values.insert(tag.c_str(), static_cast<int16_t>(integer(text, -32768, 32767)));
    } else if (type == "int") {
      values.insert(tag.c_str(), static_cast<int32_t>(integer(text, std::numeric_limits<int32_t>::min(),
                                                                 std::numeric_limits<int32_t>::max())));
    } else if (type == "long") {
      values.insert(tag.c_str(), static_cast<longlong>(integer(text, std::numeric_limits<longlong>::min(),
                                                                  std::numeric_limits<longlong>::max())));
    } else if (type == "float") {
      values.insert(tag.c_str(), real(text, CLocaleNumbers::toFloat, type));
    } else if (type == "double") {
      values.insert(tag.c_str(), real(text, CLocaleNumbers::toDouble, type));
    } else {
      throw LineError("unknown type " + escapedLineText(type));
    }
  }

 private:
  // The separator is consumed before the empty check, so "=int:1" fails as an empty tag, while "a
  // int:1" fails as a missing '='.
  std::string upTo(char end, const char* what) {
    std::string word;
    while (at_ < line_.size() && line_[at_] != end && line_[at_] != ' ') word += line_[at_++];
    if (at_ >= line_.size() || line_[at_] != end) throw LineError(std::string("missing '") + end + "' after " + what);
    ++at_;
    if (word.empty()) throw LineError(std::string("empty ") + what);
    return checked(word, what);
  }

  // A name is printable, without blank or quote, and not too long.
  static std::string checked(const std::string& word, const char* what) {
    // Only bytes 0x21 through 0x7E other than the double quote pass, so spaces, control bytes and
    // non-ASCII bytes all fail.
    for (char c : word) {
      if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E || c == '"') {
        throw LineError(std::string("bad character in ") + what);
      }
    }
    if (word.size() > kNameMaxLength) throw LineError(std::string(what) + " too long");
    return word;
  }

  // The cursor must sit on the opening quote. The first unescaped quote ends the string and must
  // be followed by a space or the line's end, so "a"b fails.
  std::string quoted() {
    if (at_ >= line_.size() || line_[at_] != '"') throw LineError("string value in double quotes");
    std::string text;
    for (++at_; at_ < line_.size(); ++at_) {
      char c = line_[at_];
      if (c == '"') {
        ++at_;
        if (at_ < line_.size() && line_[at_] != ' ') throw LineError("blank expected after a string");
        return text;
      }
      if (c == '\\') {
        // A backslash as the last byte leaves the loop and fails as a string without its closing
        // quote.
        if (++at_ >= line_.size()) break;
        c = line_[at_];
        if (c == 'x') {
          c = hexByte();
        } else if (c != '"' && c != '\\') {
          throw LineError("unknown escape in a string");
        }
      } else if (static_cast<unsigned char>(c) < 0x20) {
        throw LineError("control character in a string");
      }
      text += c;
    }
    throw LineError("string without its closing quote");
  }

  // The two hex digits after "\\x"; a zero byte would end the text early.
  char hexByte() {
    // The cursor is on the x, so both digits must lie inside the line and be hex; "\x4" at the
    // line's end fails.
    if (at_ + 2 >= line_.size() || !std::isxdigit(static_cast<unsigned char>(line_[at_ + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(line_[at_ + 2]))) {
      throw LineError("\\x takes two hex digits");
    }
    // Exactly two digits give 0 to 255; "\x41" yields A. The cursor moves to the second digit, and
    // the caller's loop step moves past it.
    const long byte = std::strtol(line_.substr(at_ + 1, 2).c_str(), nullptr, 16);
    at_ += 2;
    if (byte == 0) throw LineError("zero byte in a string");
    return static_cast<char>(byte);
  }

  // The whole word must be consumed, so "12a" fails as not an integer. ERANGE catches texts beyond
  // long long, and low and high catch values beyond the target type.
  static long long integer(const std::string& text, long long low, long long high) {
    // Cleared first so that a stale ERANGE from earlier code is not taken as an overflow.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') throw LineError("not an integer: " + escapedLineText(text));
    if (errno == ERANGE || value < low || value > high) throw LineError("integer out of range");
    return value;
  }

  // A finite number in C notation, decimal or hexadecimal, whatever the process locale and
  // system. Out of the type's range as the store's values are: a finite text read as infinity,
  // or a non-zero one read as 0; a subnormal keeps what it can of the value.
  template <class Number>
  static Number real(const std::string& text, Number (*read)(const char*, char**), const std::string& type) {
    errno = 0;
    char* end = nullptr;
    const Number value = read(text.c_str(), &end);
    // The reader must consume every byte. ERANGE with an infinite or zero result is reported as
    // out of range, while ERANGE with a subnormal result passes with that value.
    const bool whole = end != text.c_str() && *end == '\0';
    if (whole && errno == ERANGE && (std::isinf(value) || value == 0))
      throw LineError(type + " value out of range");
    // A partial reading is refused, and so is a whole reading that comes out infinite or NaN.
    if (!whole || !std::isfinite(value)) throw LineError("not a number: " + escapedLineText(text));
    return value;
  }

  const std::string& line_;
  // Index of the next unread byte; it only moves forward.
  size_t at_ = 0;
};

std::string quotedText(const char* text) {
  std::string out = "\"";
  for (const char* c = text != nullptr ? text : ""; *c != '\0'; ++c) {
    const unsigned char byte = static_cast<unsigned char>(*c);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte < 0x20 || byte > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
      out += hex;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out + "\"";
}

// The classic locale keeps the decimal point whatever the process locale. Seventeen significant
// digits are enough for a double to read back the same, so 0.1 prints as 0.10000000000000001.
std::string number(double value) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(17);
  text << value;
  return text.str();
}

// Joins the text show gives for each item with commas inside brackets; a size of 0 gives [].
template <class T, class Show>
std::string list(const T* items, kivCount size, Show show) {
  std::string out = "[";
  for (kivCount i = 0; i < size; ++i) out += (i > 0 ? "," : "") + show(items[i]);
  return out + "]";
}

// Takes long long, so byte values print as numbers rather than as characters.
std::string integerText(long long value) {
  return std::to_string(value);
}

// "<type>:<value>" of one entry.
std::string typedValue(const kivDataEntry& entry) {
  // Set by each array getter to the item count that list then reads.
  kivCount size = 0;
  switch (entry.getValueType()) {
    case kivDataEntry::TYPE_BOOLEAN:
      return std::string("bool:") + (entry.extractBoolean() ? "true" : "false");
    case kivDataEntry::TYPE_BYTE:
      return "byte:" + integerText(entry.extractByte());
    case kivDataEntry::TYPE_SHORT:
      return "short:" + integerText(entry.extractShort());
    case kivDataEntry::TYPE_INT:
      return "int:" + integerText(entry.extractInt());
    case kivDataEntry::TYPE_LONG:
      return "long:" + integerText(entry.extractLong());
    case kivDataEntry::TYPE_FLOAT:
      // The float widens to double before printing, so 0.1f prints as 0.10000000149011612.
      return "float:" + number(entry.extractFloat());
    case kivDataEntry::TYPE_DOUBLE:
      return "double:" + number(entry.extractDouble());
    case kivDataEntry::TYPE_STRING:
      return "string:" + quotedText(entry.getString());
    case kivDataEntry::TYPE_BOOLEAN_ARRAY: {
      const bool* items = entry.getBooleanArray(size);
      return "bool[]:" + list(items, size, [](bool v) { return std::string(v ? "true" : "false"); });
    }
    case kivDataEntry::TYPE_BYTE_ARRAY: {
      const auto* items = entry.getByteArray(size);
      return "byte[]:" + list(items, size, integerText);
    }
    case kivDataEntry::TYPE_SHORT_ARRAY: {
      const auto* items = entry.getShortArray(size);
      return "short[]:" + list(items, size, integerText);
    }
    case kivDataEntry::TYPE_INT_ARRAY: {
      const auto* items = entry.getIntArray(size);
      return "int[]:" + list(items, size, integerText);
    }
    case kivDataEntry::TYPE_LONG_ARRAY: {
      const auto* items = entry.getLongArray(size);
      return "long[]:" + list(items, size, integerText);
    }
    case kivDataEntry::TYPE_FLOAT_ARRAY: {
      const auto* items = entry.getFloatArray(size);
      return "float[]:" + list(items, size, [](float v) { return number(v); });
    }
    case kivDataEntry::TYPE_DOUBLE_ARRAY: {
      const auto* items = entry.getDoubleArray(size);
      return "double[]:" + list(items, size, number);
    }
    case kivDataEntry::TYPE_STRING_ARRAY: {
      const auto* items = entry.getStringArray(size);
      return "string[]:" + list(items, size, quotedText);
    }
    // Any other value type is written as null: with nothing after the colon.
    default:
      return "null:";
  }
}

}  // namespace

// The length is checked before any parsing, so a well-formed line of 4097 bytes still fails. Only
// set takes items, at least one, as in "set dev prop speed=int:5"; the other verbs must end after
// the property.
LineRequest parseRequestLine(const std::string& line) {
  if (line.size() > kLineMaxLength) throw LineError("line too long");
  Words words(line);
  if (words.atEnd()) throw LineError("empty line");
  const std::string verb = words.name("command");
  LineRequest request;
  if (verb == "get") {
    request.verb = LineRequest::Get;
  } else if (verb == "set") {
    request.verb = LineRequest::Set;
  } else if (verb == "sub") {
    request.verb = LineRequest::Sub;
  } else if (verb == "unsub") {
    request.verb = LineRequest::Unsub;
  } else {
    throw LineError("unknown command " + escapedLineText(verb));
  }
  request.device = words.name("device");
  request.property = words.name("property");
  if (request.verb == LineRequest::Set) {
    if (words.atEnd()) throw LineError("missing tag=type:value");
    while (!words.atEnd()) words.item(request.values);
  } else if (!words.atEnd()) {
    throw LineError("unexpected text after the property");
  }
  return request;
}

// Entries are joined by single spaces, so an empty container gives an empty string; a bool and a
// string give flag=bool:true name=string:"x".
std::string formatLineData(const kivData& data) {
  std::string out;
  kivDataIterator entries(data);
  while (const kivDataEntry* entry = entries.next()) {
    if (!out.empty()) out += ' ';
    out += std::string(entry->tag()) + "=" + typedValue(*entry);
  }
  return out;
}

// Unlike quotedText, this keeps quotes and backslashes and adds no surrounding quotes. Only the
// first limit bytes are shown, with ... marking the cut; a 70-byte text with the default 64 shows
// 64 bytes, though escapes can make the output longer.
std::string escapedLineText(const std::string& text, size_t limit) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < limit; ++i) {
    const unsigned char byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof(hex), "\\x%02X", byte);
      out += hex;
    } else {
      out += static_cast<char>(byte);
    }
  }
  if (text.size() > limit) out += "...";
  return out;
}
