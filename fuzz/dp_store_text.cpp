// The platform stand-in's datapoint store file: any bytes are loaded onto a store that holds an
// element with history already. The load adds the whole text or, failing with
// "<source>:<line>: <reason>", nothing; what loads keeps every history line, in time order.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ArchivedValues.hxx"
#include "CharString.hxx"
#include "DpIdentifier.hxx"
#include "DpStore.hxx"
#include "FloatVar.hxx"
#include "TimeVar.hxx"
#include "Variable.hxx"

namespace {

// History out of order: the fuzzed lines are sorted in among values kept already.
constexpr const char* BASE =
    "element Base.value FLOAT = 1.5\n"
    "history Base.value 2000 = 2.5\n"
    "history Base.value 1000 = 0.5\n";
constexpr size_t BASE_HISTORY = 2;

constexpr const char* SPACES = " \t\n\v\f\r";

// The blank-separated words of each line, as the store reads them (at most the first three).
std::vector<std::vector<std::string_view>> wordsOf(std::string_view text) {
  std::vector<std::vector<std::string_view>> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    std::vector<std::string_view> words;
    for (size_t at = 0; words.size() < 3;) {
      const size_t from = line.find_first_not_of(SPACES, at);
      if (from == std::string_view::npos) break;
      at = std::min(line.find_first_of(SPACES, from), line.size());
      words.push_back(line.substr(from, at - from));
    }
    lines.push_back(std::move(words));
    start = end + 1;
  }
  return lines;
}

// Compared in seconds and nanoseconds: any time the file can name, without arithmetic.
bool earlier(const TimeVar& a, const TimeVar& b) {
  return a.getSeconds() != b.getSeconds() ? a.getSeconds() < b.getSeconds()
                                          : a.getNanoSeconds() < b.getNanoSeconds();
}

void check(bool holds) {
  if (!holds) std::abort();
}

DpStore baseStore() {
  DpStore store;
  store.loadText(BASE, "base");
  return store;
}

// The base element as BASE made it.
void checkBase(const DpStore& store) {
  DpIdentifier id;
  check(store.getId("Base.value", id));
  const auto value = store.read(id);
  check(value != nullptr && *value == FloatVar(1.5));
}

// A fault names this source and a line of the text, and leaves nothing of the text.
void checkRefused(const DpStore& store, const std::string& message,
                  const std::vector<std::vector<std::string_view>>& lines) {
  const std::string prefix = "fuzz:";
  check(message.compare(0, prefix.size(), prefix) == 0);
  const size_t digits = message.find_first_not_of("0123456789", prefix.size());
  check(digits != std::string::npos && digits > prefix.size() && digits - prefix.size() < 10);
  const long line = std::strtol(message.c_str() + prefix.size(), nullptr, 10);
  check(line >= 1 && static_cast<size_t>(line) <= lines.size());
  check(message.compare(digits, 2, ": ") == 0 && message.size() > digits + 2);
  checkBase(store);
  DpIdentifier id;
  check(store.getId("Base.value", id) && store.archived(id)->size() == BASE_HISTORY);
  // Each name the text makes is found only where the base store finds it too.
  static const DpStore base = baseStore();
  for (const auto& words : lines) {
    if (words.size() < 2) continue;
    if (words[0] == "element") {
      const std::string name(words[1]);
      DpIdentifier inBase;
      check(store.getId(name.c_str(), id) == base.getId(name.c_str(), inBase));
    }
    if (words[0] == "alias" && words.size() == 3) {
      const std::string alias(words[2]);
      CharString element;
      check(!store.getAliasName(alias.c_str(), element));
    }
  }
}

// What loads keeps each history line, and reads each element's history in time order.
void checkLoaded(const DpStore& store, const std::vector<std::vector<std::string_view>>& lines) {
  checkBase(store);
  std::map<std::pair<int32_t, int32_t>, size_t> history;
  DpIdentifier base;
  check(store.getId("Base.value", base));
  history[{base.getDp(), base.getEl()}] = BASE_HISTORY;
  for (const auto& words : lines) {
    if (words.size() < 2 || words[0] != "history") continue;
    DpIdentifier id;
    // The name was taken: it is no C text with a NUL inside.
    check(store.getId(std::string(words[1]).c_str(), id));
    ++history[{id.getDp(), id.getEl()}];
  }
  for (const auto& [key, count] : history) {
    DpIdentifier id;
    id.setSystem(DpStore::SYSTEM_NUMBER);
    id.setDp(key.first);
    id.setEl(key.second);
    id.setDpType(key.first);
    const ArchivedValues* archived = store.archived(id);
    check(archived != nullptr && archived->size() == count);
    const ArchivedValue* before = nullptr;
    for (const ArchivedValue& value : *archived) {
      check(value.value != nullptr);
      if (before != nullptr) check(!earlier(value.time, before->time));
      before = &value;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto lines = wordsOf(text);
  DpStore store = baseStore();
  try {
    store.loadText(text, "fuzz");
  } catch (const std::runtime_error& ex) {
    checkRefused(store, ex.what(), lines);
    return 0;
  }
  checkLoaded(store, lines);
  return 0;
}
