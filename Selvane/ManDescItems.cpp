/*
 * Reads a description's "key=value" lines into a `ManDescItems`. `cut` splits each line at runs of
 * "=", and `read` dispatches on the key. A later item with the same key overwrites an earlier one.
 * Type words go through `ManDesc::parseType`, and the time item also picks the holder type for its
 * stamp.
 */
#include "ManDescItems.h"

#include <cstring>
#include <optional>
#include <string>

#include "ManCommon.h"
#include "ManDesc.h"

namespace {

constexpr int KIV_LONGLONG = 1001;
constexpr int KIV_DOUBLE = 1004;
constexpr int DPE_TIME_MS = 11;
constexpr int DPE_TIME_NS = 12;
constexpr int DPE_TIME_DOUBLE = 13;

struct Item {
  std::string key;
  std::optional<std::string> value;
};

// The next run of characters other than "=" from `text` on; `text` then
// points past it. None when only "=" characters are left.
std::optional<std::string> nextRun(const char*& text) {
  // Example: "==dpe==A.b=c" gives key "dpe" and value "A.b"; whatever follows the second run is
  // dropped.
  text += std::strspn(text, "=");
  const size_t length = std::strcspn(text, "=");
  if (length == 0) return std::nullopt;
  std::string run(text, length);
  text += length;
  return run;
}

Item cut(const CharString& line) {
  const char* text = line.c_str();
  Item item;
  // A line made only of "=" gives an empty key, which matches no table key and so ends the
  // reading.
  item.key = nextRun(text).value_or("");
  item.value = nextRun(text);
  return item;
}

std::unique_ptr<char[]> copyOf(const std::optional<std::string>& value) {
  return std::unique_ptr<char[]>(value ? common::strdup(value->c_str()) : nullptr);
}

int directionOf(const std::string& word, int unchanged) {
  if (word == "in") return 1;
  if (word == "out") return 2;
  if (word == "in/out") return 3;
  // An unknown word keeps the earlier direction; "direction=up" after "direction=in" leaves 1.
  return unchanged;
}

void readTime(const std::optional<std::string>& value, ManDescItems& read) {
  int nano = 0;
  read.timeType = ManDesc::parseType(value ? value->c_str() : nullptr, &nano);
  // Only double and longlong are time types: "double" gives holder 13, "longlong" 11,
  // "longlongnano" 12, and "float" becomes -1 while the holder type keeps its earlier value.
  if (read.timeType == KIV_DOUBLE) {
    read.timeHolderType = DPE_TIME_DOUBLE;
  } else if (read.timeType == KIV_LONGLONG) {
    read.timeHolderType = nano != 0 ? DPE_TIME_NS : DPE_TIME_MS;
  } else {
    read.timeType = -1;
  }
}

}  // namespace

ManDescItems ManDescItems::read(const ivector<CharString>& items) {
  ManDescItems read;
  for (int i = 0; i < items.len(); ++i) {
    const Item item = cut(items.get(i));
    if (item.key == "dpe") {
      read.dpeName = copyOf(item.value);
    } else if (item.key == "alias") {
      read.dpeAlias = copyOf(item.value);
    } else if (item.key == "property") {
      read.property = item.value ? item.value->c_str() : "";
    } else if (item.key == "direction") {
      read.direction = directionOf(item.value.value_or(""), read.direction);
    } else if (item.key == "value") {
      int nano = 0;
      // The nano flag is not kept for the value type.
      read.valueType = ManDesc::parseType(item.value ? item.value->c_str() : nullptr, &nano);
    } else if (item.key == "time") {
      readTime(item.value, read);
    } else {
      // Description files rely on this: the items after an unknown key are ignored.
      break;
    }
  }
  return read;
}
