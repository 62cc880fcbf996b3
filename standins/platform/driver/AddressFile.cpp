/*
 * Turns the text of an address file into address configurations, one per line, and stops with a
 * `std::runtime_error` naming the source and line at the first bad line. Lines are split at
 * newlines, cut at any NUL byte and trimmed; blank lines and lines starting with `#` are skipped.
 * Each remaining line is read as an element name, four decimal numbers within their fields'
 * ranges, and an address made of the rest of the line, which may contain blanks.
 */
#include "AddressFile.hxx"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "RegularFile.hxx"

namespace {

[[noreturn]] void fail(const char* source, int line, const std::string& reason) {
  throw std::runtime_error(std::string(source) + ":" + std::to_string(line) + ": " + reason);
}

std::string_view trimmed(std::string_view text) {
  constexpr const char* blanks = " \t\r\n";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The next blank-separated field of `line` from `position` on; empty at the end.
std::string_view nextField(std::string_view line, size_t& position) {
  // When no field is left, both `find` calls return npos and are clamped to the line's length, so
  // the result is empty and `position` rests at the end.
  const size_t start = std::min(line.find_first_not_of(" \t", position), line.size());
  position = std::min(line.find_first_of(" \t", start), line.size());
  return line.substr(start, position - start);
}

// A decimal number in 0 .. max.
bool readNumber(std::string_view field, unsigned long long max, unsigned long long& value) {
  if (field.empty()) return false;
  value = 0;
  for (const char digit : field) {
    if (digit < '0' || digit > '9') return false;
    value = value * 10 + static_cast<unsigned long long>(digit - '0');
    // `max` is far below the type's limit: the next step cannot overflow either.
    if (value > max) return false;
  }
  return true;
}

AddressConfig parseLine(std::string_view line, const char* source, int number) {
  struct Numeric {
    const char* name;
    unsigned long long max;
    unsigned long long value;
  };
  size_t position = 0;
  AddressConfig config;
  // The element name is the first field; it cannot be empty, because a line arrives trimmed and
  // not empty.
  const std::string_view element = nextField(line, position);
  config.element = CharString(element.data(), element.size());
  // Read in this fixed order; each maximum keeps the cast below within its target type, for
  // example a mode of 256 fails as "bad mode".
  Numeric numbers[] = {{"transformation type", INT32_MAX, 0},
                       {"mode", UINT8_MAX, 0},
                       {"subindex", UINT16_MAX, 0},
                       {"poll period", UINT32_MAX, 0}};
  for (Numeric& numeric : numbers) {
    if (!readNumber(nextField(line, position), numeric.max, numeric.value)) {
      fail(source, number, std::string("bad ") + numeric.name);
    }
  }
  // The address is everything after the poll period with its outer blanks trimmed, so "a 1 2 3 4 x
  // y" gives the address "x y".
  const std::string_view address = trimmed(line.substr(position));
  if (address.empty()) fail(source, number, "no address");
  config.transformationType = static_cast<int32_t>(numbers[0].value);
  config.mode = static_cast<uint8_t>(numbers[1].value);
  config.subindex = static_cast<uint16_t>(numbers[2].value);
  config.pollMs = static_cast<uint32_t>(numbers[3].value);
  config.address = CharString(address.data(), address.size());
  return config;
}

}  // namespace

std::vector<AddressConfig> parseAddressConfigs(const std::string& text, const char* source) {
  std::vector<AddressConfig> configs;
  // A configuration per line at most: room for all of them at once.
  configs.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  const std::string_view all(text);
  int number = 1;
  // Line numbers start at 1. A trailing newline starts no further line, and an empty text gives no
  // configurations.
  for (size_t start = 0; start < all.size(); ++number) {
    const size_t end = std::min(all.find('\n', start), all.size());
    const std::string_view raw = all.substr(start, end - start);
    start = end + 1;
    // The length limit applies to the raw line, before the cut at a NUL byte and the trimming.
    if (raw.size() > kAddressFileMaxLine) fail(source, number, "line too long");
    // A line ends at a NUL byte, as a C text does.
    const std::string_view line = trimmed(raw.substr(0, raw.find('\0')));
    if (line.empty() || line[0] == '#') continue;
    configs.push_back(parseLine(line, source, number));
  }
  return configs;
}

std::vector<AddressConfig> readAddressConfigs(const char* path) {
  return parseAddressConfigs(readRegularFile(path, kAddressFileMaxSize), path);
}
