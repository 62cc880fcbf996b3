/*
 * Splits item lines of the archive configuration file into trimmed key and value, tells whether a
 * DPE name can go into the query's name list, and reads a record's number format into its kind and
 * width. The file-local helpers `cleaned`, `find` and `widthAt` serve `split` and
 * `platformFormat`.
 */
#include "ManConfigItem.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace ManConfigItem {

namespace {

// Every CR and LF is removed wherever it stands, not only at the end, before the text is trimmed.
CharString cleaned(const std::string& text) {
  CharString result(text.c_str());
  result.replace("\r", "");
  result.replace("\n", "");
  result.trim(false);
  return result;
}

// Position of `what` in `text`, -1 when absent.
long find(const std::string& text, const char* what) {
  const size_t at = text.find(what);
  return at == std::string::npos ? -1 : static_cast<long>(at);
}

// The decimal number at `from` as "%d" reads it (blanks and a sign first), -1 when
// there is none; kept within the range of int32_t.
int32_t widthAt(const std::string& text, long from) {
  const char* start = text.c_str() + from;
  char* end = nullptr;
  errno = 0;
  // `end` stays at `start` when no digits follow, which is how "no number" is told apart from a
  // real 0.
  const long value = std::strtol(start, &end, 10);
  if (end == start) return -1;
  // `long` may be wider than `int32_t`, so an out-of-range value is clamped to the nearest limit.
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

Item split(const char* line) {
  const std::string text = line == nullptr ? "" : line;
  const size_t keyStart = text.find_first_not_of('=');
  // A null line, an empty line or one made only of "=" gives an empty key and value.
  if (keyStart == std::string::npos) return {};
  const size_t keyEnd = text.find('=', keyStart);
  Item item;
  item.key = cleaned(text.substr(keyStart, keyEnd == std::string::npos ? std::string::npos : keyEnd - keyStart));
  // A key with no "=" after it keeps an empty value.
  if (keyEnd == std::string::npos) return item;
  std::string rest = text.substr(keyEnd + 1);
  if (item.key == "dpe") {
    const size_t valueStart = rest.find_first_not_of('=');
    // For example "dpe==A.b=x" leaves the rest "=A.b=x", then "A.b=x", then "A.b".
    rest = valueStart == std::string::npos ? std::string() : rest.substr(valueStart);
    rest = rest.substr(0, rest.find('='));
  }
  item.value = cleaned(rest);
  return item;
}

bool fitsQuery(const char* name) {
  // A null name counts as fitting.
  return name == nullptr || std::strpbrk(name, ",'{}") == nullptr;
}

NumberFormat platformFormat(const char* format) {
  std::string text = format == nullptr ? "" : format;
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  NumberFormat result;
  result.format = text.c_str();
  const long percent = find(text, "%");
  // `find` gives -1 for an absent part, so a format without ".20f" never picks 'f'. For example,
  // in "%12.20f" the "%" at 0 comes before ".20f" at 3, so the kind is 'f'.
  if (percent < find(text, ".20f")) {
    result.kind = 'f';
  } else if (percent < find(text, ".20e")) {
    result.kind = 'e';
  } else {
    return result;
  }
  // The width is read just after the "%": "%12.20f" gives 12, "%-8.20f" gives -8, and "%.20e"
  // gives -1 because "." is not a digit.
  result.width = widthAt(text, percent + 1);
  return result;
}

}  // namespace ManConfigItem
