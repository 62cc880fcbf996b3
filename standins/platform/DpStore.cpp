/*
 * Keeps datapoints in memory, each with elements found by dotted path: records only group, while
 * leaves hold one shared, never-changed value of their type with a source time, a status, a format
 * and an archive of older values. Names parse into identifiers and back, with an optional system
 * prefix and an ":_original" config part, and find checks every identifier before use. Writes
 * convert a value to the element's type and, while archiving is on, also archive it under a
 * store-wide bound that drops the oldest values first. Store files are read line by line into a
 * copy, which replaces the store only when every line loaded.
 */
#include "DpStore.hxx"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "BitVar.hxx"
#include "CLocaleNumbers.h"
#include "CharVar.hxx"
#include "DynVar.hxx"
#include "ErrHdl.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "LongVar.hxx"
#include "RegularFile.hxx"
#include "ReportedText.hxx"
#include "TextVar.hxx"
#include "UIntegerVar.hxx"

namespace {

// Gives a fresh default variable per value type; list types become a DynVar of their element type,
// and any other type gives null, which defaultValue leaves out.
std::unique_ptr<Variable> makeDefault(VariableType type) {
  switch (type) {
    case BIT_VAR:
      return std::make_unique<BitVar>();
    case CHAR_VAR:
      return std::make_unique<CharVar>();
    case INTEGER_VAR:
      return std::make_unique<IntegerVar>();
    case UINTEGER_VAR:
      return std::make_unique<UIntegerVar>();
    case LONG_VAR:
      return std::make_unique<LongVar>();
    case FLOAT_VAR:
      return std::make_unique<FloatVar>();
    case TEXT_VAR:
      return std::make_unique<TextVar>();
    case TIME_VAR:
      return std::make_unique<TimeVar>();
    default:
      break;
  }
  // A list type's code lies DYN_VAR_OFFSET above its element type's code, so subtracting it gives
  // the element type.
  if (type >= DYNTIME_VAR && type <= DYNCHAR_VAR) {
    return std::make_unique<DynVar>(static_cast<VariableType>(type - DYN_VAR_OFFSET));
  }
  return nullptr;
}

// One default value per type, shared by the elements that hold it: stored values are
// never changed, and a loaded element replaces its default at once.
std::shared_ptr<const Variable> defaultValue(VariableType type) {
  // Built on the first call only, as a function-local static initialized once even with threads,
  // and never changed after.
  static const std::map<VariableType, std::shared_ptr<const Variable>> defaults = [] {
    std::map<VariableType, std::shared_ptr<const Variable>> made;
    // The type codes are 0x10000 apart.
    for (int32_t code = TIME_VAR; code <= DYNCHAR_VAR; code += 0x10000) {
      const auto type = static_cast<VariableType>(code);
      // Codes in the range that makeDefault does not know give null and are skipped, so they have
      // no default.
      if (auto value = makeDefault(type)) made.emplace(type, std::move(value));
    }
    return made;
  }();
  const auto found = defaults.find(type);
  return found != defaults.end() ? found->second : nullptr;
}

// Whether `value` is its type's default: equal to it, and a float of its sign too (-0
// equals 0 and reads otherwise).
bool isDefault(const Variable& value) {
  // A type without a default makes every value of it non-default, so the loader stores such a
  // value.
  const auto fallback = defaultValue(value.isA());
  return fallback && *fallback == value &&
         (value.isA() != FLOAT_VAR || !std::signbit(static_cast<const FloatVar&>(value).getValue()));
}

// The value of a numeric variable as an integer and as a float; false for others.
bool numberOf(const Variable& value, int64_t& integer, double& real) {
  switch (value.isA()) {
    case BIT_VAR:
      integer = static_cast<const BitVar&>(value).getValue();
      break;
    case CHAR_VAR:
      // Read through unsigned char so a byte counts from 0 to 255: byte 0xFF gives 255, not -1.
      integer = static_cast<unsigned char>(static_cast<const CharVar&>(value).getValue());
      break;
    case INTEGER_VAR:
      integer = static_cast<const IntegerVar&>(value).getValue();
      break;
    case UINTEGER_VAR:
      integer = static_cast<const UIntegerVar&>(value).getValue();
      break;
    case LONG_VAR:
      integer = static_cast<const LongVar&>(value).getValue();
      break;
    // The integer is truncated toward zero (2.7 gives 2, -2.7 gives -2); the double keeps the full
    // value.
    case FLOAT_VAR:
      real = static_cast<const FloatVar&>(value).getValue();
      // Out of range for an integer: only a float target takes it.
      integer = std::fabs(real) < 9.2e18 ? static_cast<int64_t>(real) : 0;
      return true;
    default:
      return false;
  }
  // Integers also yield a double, used by float and bit targets.
  real = static_cast<double>(integer);
  return true;
}

// `value` as a new variable of type `target`, or null when it does not convert.
std::unique_ptr<Variable> convert(const Variable& value, VariableType target) {
  // Same type gives a plain clone, so lists, text and time, which no later case converts, still
  // pass to their own type.
  if (value.isA() == target) return std::unique_ptr<Variable>(value.clone());
  // A list converts only to another list type, item by item to the target's element type; one item
  // that fails makes the whole list fail.
  if (const auto* list = dynamic_cast<const DynVar*>(&value)) {
    if (target < DYNTIME_VAR || target > DYNCHAR_VAR) return nullptr;
    auto result = std::make_unique<DynVar>(static_cast<VariableType>(target - DYN_VAR_OFFSET));
    for (uint32_t i = 0; i < list->getNumberOfItems(); ++i) {
      auto item = convert(*list->getAt(i), result->getElementType());
      if (!item) return nullptr;
      result->append(item.release());
    }
    return result;
  }
  int64_t integer = 0;
  double real = 0;
  // Text, time and other non-numeric values convert to nothing but their own type.
  if (!numberOf(value, integer, real)) return nullptr;
  // Only a float can lie outside int64; beyond about ±9.2e18 it converts to float or bit alone.
  const bool fitsInteger = value.isA() != FLOAT_VAR || std::fabs(real) < 9.2e18;
  switch (target) {
    case FLOAT_VAR:
      return std::make_unique<FloatVar>(real);
    case BIT_VAR:
      // Any non-zero number is true: 0.5 gives true, while 0 and -0 give false.
      return std::make_unique<BitVar>(real != 0);
    default:
      break;
  }
  if (!fitsInteger) return nullptr;
  switch (target) {
    case CHAR_VAR:
      // Cast to the target's width: integer 65 gives 'A'.
      return std::make_unique<CharVar>(static_cast<char>(integer));
    case INTEGER_VAR:
      return std::make_unique<IntegerVar>(static_cast<int32_t>(integer));
    case UINTEGER_VAR:
      return std::make_unique<UIntegerVar>(static_cast<uint32_t>(integer));
    case LONG_VAR:
      return std::make_unique<LongVar>(static_cast<int32_t>(integer));
    default:
      // List, text and time targets end here: a single number converts to none of them.
      return nullptr;
  }
}

// Views into the parsed name, which must outlive them.
struct ParsedName {
  // Datapoint name, before the first dot of the element part.
  std::string_view dp;
  // Element path after that dot; empty for the datapoint's root element.
  std::string_view path;
  int32_t config = DPCONFIGNR_NOCONFIGNR;
  int32_t detail = 0;
  int32_t attribute = DPATTRIBUTE_NONE;
};

// Parses the text after the colon: on success config is original and, with two dots, detail and
// attribute are set. A text with exactly one dot, such as "_original._value", fails.
bool parseConfig(std::string_view text, ParsedName& parsed) {
  // "_original", "_original.._value", "_original.<detail>._stime"
  const size_t dot = text.find('.');
  // Without a dot, substr takes the whole text, so only the exact word "_original" passes with
  // config alone.
  if (text.substr(0, dot) != "_original") return false;
  parsed.config = DPCONFIGNR_ORIGINAL;
  // Bare "_original" keeps detail 0 and no attribute, which find accepts as the element itself.
  if (dot == std::string_view::npos) return true;
  const size_t second = text.find('.', dot + 1);
  if (second == std::string_view::npos) return false;
  const std::string_view detail = text.substr(dot + 1, second - dot - 1);
  // An empty detail, as in "_original.._value", keeps 0; it is tested first because strtol on an
  // empty string ends at the terminator and would pass.
  if (!detail.empty()) {
    const std::string digits(detail);
    char* end = nullptr;
    // strtol skips leading blanks and takes a sign, but its end must reach the string's end: "3x"
    // fails, "12" gives 12, and only 0 to 1000 pass.
    const long number = strtol(digits.c_str(), &end, 10);
    if (*end != '\0' || number < 0 || number > 1000) return false;
    parsed.detail = static_cast<int32_t>(number);
  }
  // The attribute is everything after the second dot, so "_original.1._value.x" has an unknown
  // attribute and fails.
  const std::string_view attribute = text.substr(second + 1);
  if (attribute == "_value") {
    parsed.attribute = DPATTRIBUTE_VALUE;
  } else if (attribute == "_stime") {
    parsed.attribute = DPATTRIBUTE_STIME;
  } else {
    return false;
  }
  return true;
}

// Splits a full name into datapoint, path and config; the views point into name, so it must
// outlive parsed. With the system prefix removed, "pump.speed:_original.._value" gives dp "pump",
// path "speed", config original, detail 0 and attribute value.
bool parseName(const char* name, ParsedName& parsed) {
  if (!name) return false;
  std::string_view text(name);
  const std::string_view system = DpStore::SYSTEM_NAME;
  // The system prefix is dropped only when a colon and more text follow; the size test keeps
  // text[system.size()] in range.
  if (text.size() > system.size() && text.substr(0, system.size()) == system && text[system.size()] == ':') {
    text.remove_prefix(system.size() + 1);
  }
  const size_t colon = text.find(':');
  // The first remaining colon starts the config part, and a bad config fails the whole name.
  if (colon != std::string_view::npos && !parseConfig(text.substr(colon + 1), parsed)) return false;
  // With no colon, substr takes everything, so the element part is the whole text.
  const std::string_view element = text.substr(0, colon);
  const size_t dot = element.find('.');
  parsed.dp = element.substr(0, dot);
  if (dot != std::string_view::npos) parsed.path = element.substr(dot + 1);
  // The datapoint may not be empty or hold blanks or quotes; it cannot hold a colon, the text
  // having been split there.
  if (parsed.dp.empty() || parsed.dp.find_first_of(" \t\r\n\"") != std::string_view::npos) return false;
  // No empty steps inside a path ("a..b", "a.", ".a").
  return parsed.path.empty() || (parsed.path.front() != '.' && parsed.path.back() != '.' &&
                                 parsed.path.find("..") == std::string_view::npos &&
                                 parsed.path.find_first_of(" \t\r\n\":") == std::string_view::npos);
}

// Reads the value text of one line of the store file.
class ValueReader {
 public:
  explicit ValueReader(std::string_view text) : text_(text) {}

  // Reads one value of type, a bracketed list for list types, and fails unless only blanks follow;
  // every failure throws std::invalid_argument, which loadText prefixes with source and line.
  std::unique_ptr<Variable> read(VariableType type) {
    auto value = type >= DYNTIME_VAR && type <= DYNCHAR_VAR ? list(type) : scalar(type);
    skipBlanks();
    if (pos_ != text_.size()) fail("unexpected text after the value");
    return value;
  }

 private:
  [[noreturn]] static void fail(const std::string& reason) { throw std::invalid_argument(reason); }

  // Only space and tab are blanks here; any other byte after a value, \r among them, is unexpected
  // text.
  void skipBlanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }

  // Consumes c after any blanks; when c is absent the position still moves past the blanks.
  bool take(char c) {
    skipBlanks();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  // Reads "[a, b]" or "[]" into a DynVar of the element type; a comma demands another item, so
  // "[1,]" fails as a missing value.
  std::unique_ptr<Variable> list(VariableType type) {
    auto result = std::make_unique<DynVar>(static_cast<VariableType>(type - DYN_VAR_OFFSET));
    if (!take('[')) fail("a list value starts with '['");
    if (take(']')) return result;
    do {
      result->append(scalar(result->getElementType()).release());
    } while (take(','));
    if (!take(']')) fail("a list value ends with ']'");
    return result;
  }

  std::string quoted() {
    if (!take('"')) fail("a text value is written in double quotes");
    std::string text;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      if (text_[pos_] == '\\' && pos_ + 1 < text_.size()) ++pos_;
      text += text_[pos_++];
    }
    if (pos_ == text_.size()) fail("unterminated text value");
    ++pos_;
    return text;
  }

  // A bare value runs to the next comma, closing bracket or blank; an empty word, as at "]" or the
  // line's end, fails as missing.
  std::string word() {
    skipBlanks();
    const size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != ']' && text_[pos_] != ' ' &&
           text_[pos_] != '\t') {
      ++pos_;
    }
    if (pos_ == start) fail("missing value");
    return std::string(text_.substr(start, pos_ - start));
  }

  // The word as the message shows it: a NUL or another control byte in it escaped, so that
  // the message holds the whole word.
  [[noreturn]] static void failNumber(const std::string& word) {
    fail("bad number '" + reportedText(word) + "'");
  }

  // The readers take the whole word, to its length: a NUL in it is a character that is no part
  // of the number, as any other.
  static bool readWhole(const std::string& word, const char* end) {
    return end == word.c_str() + word.size();
  }

  // Base 0 follows C prefixes: "0x1F" is 31, "010" is 8, and "08" stops after the 0 and fails.
  // errno is cleared first because strtoll sets it only on overflow.
  static int64_t integer(const std::string& word, int64_t low, int64_t high) {
    char* end = nullptr;
    errno = 0;
    const long long number = strtoll(word.c_str(), &end, 0);
    // Each caller passes its type's range, so 256 fails for a char and -1 for an unsigned.
    if (!readWhole(word, end) || errno == ERANGE || number < low || number > high) failNumber(word);
    return number;
  }

  std::unique_ptr<Variable> scalar(VariableType type) {
    // Text values must be quoted; every other scalar is a bare word.
    if (type == TEXT_VAR) return std::make_unique<TextVar>(quoted().c_str());
    const std::string w = word();
    switch (type) {
      case BIT_VAR:
        // Only these four words are bits: "TRUE" or "2" fail.
        if (w == "true" || w == "1") return std::make_unique<BitVar>(true);
        if (w == "false" || w == "0") return std::make_unique<BitVar>(false);
        // fail does not return, so no case falls into the next.
        fail("bad bit '" + reportedText(w) + "'");
      case CHAR_VAR:
        return std::make_unique<CharVar>(static_cast<char>(integer(w, 0, 255)));
      case INTEGER_VAR:
        return std::make_unique<IntegerVar>(static_cast<int32_t>(integer(w, INT32_MIN, INT32_MAX)));
      case UINTEGER_VAR:
        return std::make_unique<UIntegerVar>(static_cast<uint32_t>(integer(w, 0, UINT32_MAX)));
      case TIME_VAR:
        // Milliseconds as a signed 64-bit number; ERANGE catches texts beyond that range.
        return std::make_unique<TimeVar>(TimeVar::fromMilliSeconds(integer(w, INT64_MIN, INT64_MAX)));
      case FLOAT_VAR: {
        char* end = nullptr;
        errno = 0;
        // The project's reader, as the other programs read theirs: the same bits on every system,
        // where the C libraries differ (Windows' in NaN payloads, for one).
        const double number = CLocaleNumbers::toDouble(w.c_str(), &end);
        // Out of range as an integer is: a finite text read as infinity, or a non-zero one read
        // as 0. A subnormal keeps what it can of the value and stays.
        const bool lost = errno == ERANGE && (std::isinf(number) || number == 0);
        if (!readWhole(w, end) || lost) failNumber(w);
        return std::make_unique<FloatVar>(number);
      }
      default:
        // Any other type, LONG_VAR included, has no text form here and fails.
        fail("element type without values");
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// The blank-separated words of a store file line, taken as a stream's `>>` takes them,
// without a stream per line.
class LineWords {
 public:
  explicit LineWords(std::string_view line) : line_(line) {}

  // The next word; empty when the line has no more.
  std::string_view next() {
    // With no word left, find_first_not_of gives npos; min clamps it to the size, so the view
    // returned is empty.
    const size_t start = std::min(line_.find_first_not_of(SPACES, pos_), line_.size());
    // The word ends at the next blank or at the line's end.
    pos_ = std::min(line_.find_first_of(SPACES, start), line_.size());
    return line_.substr(start, pos_ - start);
  }
  // What follows the last word taken.
  std::string_view rest() const { return line_.substr(pos_); }

 private:
  // The bytes isspace accepts in the C locale.
  static constexpr const char* SPACES = " \t\n\v\f\r";
  std::string_view line_;
  size_t pos_ = 0;
};

// The datapoint number doubles as the type, which find demands; config, detail and attribute stay
// 0.
DpIdentifier elementId(int32_t dp, int32_t element) {
  DpIdentifier id;
  id.setSystem(DpStore::SYSTEM_NUMBER);
  id.setDp(dp);
  id.setEl(element);
  id.setDpType(dp);
  return id;
}

}  // namespace

// Copies every table; each datapoint is pushed first, then linkPaths points its elements' paths at
// that copy's own keys rather than the source's. Values are shared pointers, so both stores hold
// the same variables.
DpStore::DpStore(const DpStore& other)
    : dpByName_(other.dpByName_),
      aliases_(other.aliases_),
      loadedFiles_(other.loadedFiles_),
      keepArchive_(other.keepArchive_),
      archiveOrder_(other.archiveOrder_),
      archivedValues_(other.archivedValues_),
      maxArchivedValues_(other.maxArchivedValues_),
      archiveBoundLogged_(other.archiveBoundLogged_) {
  for (const Datapoint& dp : other.datapoints_) {
    datapoints_.push_back(dp);
    linkPaths(datapoints_.back());
  }
}

// Each element's path points at its key in byPath; a map key keeps its address while the map
// lives.
void DpStore::linkPaths(Datapoint& dp) {
  for (const auto& [path, number] : dp.byPath) dp.elements[number].path = &path;
}

// Datapoint name, a dot and the path: the root of "pump" gives "pump.", which getId reads back as
// the root since its path is empty.
std::string DpStore::nameOf(const DpIdentifier& id, const Element& element) const {
  return datapoints_[id.getDp() - 1].name.str() + "." + *element.path;
}

// Datapoints are numbered from 1 in order of creation, stored at number minus 1; a new one gets
// element 0, the root record with the empty path.
int32_t DpStore::datapointOf(std::string_view name) {
  const auto found = dpByName_.find(name);
  if (found != dpByName_.end()) return found->second;
  const CharString dpName(name.data(), name.size());
  datapoints_.push_back(Datapoint{dpName, {}, {}, {}});
  const auto number = static_cast<int32_t>(datapoints_.size());
  dpByName_.emplace(dpName.str(), number);
  Datapoint& dp = datapoints_.back();
  const auto root = dp.byPath.emplace("", 0).first;
  dp.elements.push_back(Element{&root->first, DPELEMENT_RECORD, 0, nullptr, TimeVar(), 0, {}});
  return number;
}

// Adds one leaf holding its type's default value, creating missing records along its path. Throws
// on a bad name, a config part, a type without values, a path below a leaf, or an existing
// element.
DpIdentifier DpStore::addElement(const CharString& name, DpElementType type) {
  ParsedName parsed;
  if (!parseName(name, parsed) || parsed.config != DPCONFIGNR_NOCONFIGNR) {
    throw std::invalid_argument(std::string("bad element name '") + name.c_str() + "'");
  }
  const VariableType valueType = valueTypeOf(type);
  if (valueType == NOTYPE_VAR) {
    const char* typeName = elementTypeName(type);
    throw std::invalid_argument(std::string("the store keeps no values of element type ") +
                                (typeName ? typeName : "?"));
  }
  const int32_t dpNumber = datapointOf(parsed.dp);
  Datapoint& dp = datapoints_[dpNumber - 1];
  // Records on the way down; a leaf cannot have children.
  size_t at = 0;
  // Each pass checks that the parent of the current prefix is a record, then creates that prefix
  // as a record when missing. For "a.b.c" the prefixes are "a", "a.b" and "a.b.c", with parents
  // root, "a" and "a.b".
  while (true) {
    const size_t dot = parsed.path.find('.', at);
    const std::string_view step = parsed.path.substr(0, dot);
    const std::string_view parent = at == 0 ? std::string_view() : parsed.path.substr(0, at - 1);
    // The parent lookup always finds an entry: the root exists from datapointOf, and every other
    // parent was made the pass before.
    if (dp.elements[dp.byPath.find(parent)->second].type != DPELEMENT_RECORD) {
      throw std::invalid_argument(std::string("'") + name.c_str() + "' lies below an element with a value");
    }
    // The last step is the leaf itself, handled below rather than made a record.
    if (dot == std::string_view::npos) break;
    const auto record = dp.byPath.lower_bound(step);
    if (record == dp.byPath.end() || record->first != step) {
      // The new record's number is the index it takes in elements, pushed right after.
      const auto made =
          dp.byPath.emplace_hint(record, std::string(step), static_cast<int32_t>(dp.elements.size()));
      dp.elements.push_back(Element{&made->first, DPELEMENT_RECORD, 0, nullptr, TimeVar(), 0, {}});
    }
    at = dot + 1;
  }
  int32_t number = 0;
  const auto existing = dp.byPath.lower_bound(parsed.path);
  // "pump" may turn a fresh datapoint's root into a leaf, but not once "pump.x" exists or the root
  // already holds a value.
  if (existing != dp.byPath.end() && existing->first == parsed.path) {
    // Only a bare root may still become a leaf.
    const bool bareRoot =
        parsed.path.empty() && dp.elements.size() == 1 && dp.elements[0].type == DPELEMENT_RECORD;
    if (!bareRoot) throw std::invalid_argument(std::string("element '") + name.c_str() + "' exists already");
    number = existing->second;
  } else {
    number = static_cast<int32_t>(dp.elements.size());
    const auto made = dp.byPath.emplace_hint(existing, std::string(parsed.path), number);
    // The element's fields take their defaults; path then points at the new map key.
    dp.elements.push_back(Element{});
    dp.elements.back().path = &made->first;
  }
  Element& element = dp.elements[number];
  element.type = type;
  // The type's shared default, so a new element reads as that default until written.
  element.value = defaultValue(valueType);
  return elementId(dpNumber, number);
}

// Maps alias to the element's full name, not its identifier, so a name given with a config part
// still stores the plain name. An empty or taken alias throws.
void DpStore::addAlias(const CharString& alias, const CharString& elementName) {
  DpIdentifier id;
  if (!getId(elementName, id)) {
    throw std::invalid_argument(std::string("alias of an unknown element '") + elementName.c_str() + "'");
  }
  if (alias.isEmpty() || !aliases_.emplace(alias.str(), nameOf(id, *find(id))).second) {
    throw std::invalid_argument(std::string("alias '") + alias.c_str() + "' is empty or in use");
  }
}

// Back to a fresh store: the bound returns to its default, archiving is on again, and the bound
// message may be logged once more.
void DpStore::clear() {
  datapoints_.clear();
  dpByName_.clear();
  aliases_.clear();
  loadedFiles_.clear();
  keepArchive_ = true;
  archiveOrder_.clear();
  archivedValues_ = 0;
  maxArchivedValues_ = DEFAULT_MAX_ARCHIVED_VALUES;
  archiveBoundLogged_ = false;
}

// Resolves a name to an identifier, records included; config, detail and attribute come from the
// name, and the system prefix is optional.
bool DpStore::getId(const char* name, DpIdentifier& id) const {
  ParsedName parsed;
  if (!parseName(name, parsed)) return false;
  const auto dp = dpByName_.find(parsed.dp);
  if (dp == dpByName_.end()) return false;
  const Datapoint& datapoint = datapoints_[dp->second - 1];
  const auto element = datapoint.byPath.find(parsed.path);
  if (element == datapoint.byPath.end()) return false;
  id = elementId(dp->second, element->second);
  id.setConfig(parsed.config);
  id.setDetail(parsed.detail);
  id.setAttr(parsed.attribute);
  return true;
}

// The detail number is not written back: detail 3 with _value gives ":_original.._value", and
// config original with no attribute gives the plain name.
bool DpStore::getName(const DpIdentifier& id, CharString& name) const {
  const Element* element = find(id);
  if (!element) return false;
  name = nameOf(id, *element).c_str();
  if (id.getAttr() == DPATTRIBUTE_VALUE) name += ":_original.._value";
  if (id.getAttr() == DPATTRIBUTE_STIME) name += ":_original.._stime";
  return true;
}

// Gives the name stored by addAlias as it is, without resolving it against the elements again.
bool DpStore::getAliasName(const CharString& alias, CharString& name) const {
  const auto found = aliases_.find(alias.str());
  if (found == aliases_.end()) return false;
  name = found->second.c_str();
  return true;
}

bool DpStore::getElementType(const DpIdentifier& id, DpElementType& type) const {
  const Element* element = find(id);
  if (!element) return false;
  type = element->type;
  return true;
}

// Ignores config, detail, attribute and type, so "x:_original.._value" and "x" name the same
// element.
bool DpStore::sameElement(const DpIdentifier& a, const DpIdentifier& b) {
  return a.getSystem() == b.getSystem() && a.getDp() == b.getDp() && a.getEl() == b.getEl();
}

// Accepts an identifier only when system, datapoint and element are in range and its type equals
// its datapoint; config and attribute must be none and none, or original with none, value or
// stime. The detail is not checked.
const DpStore::Element* DpStore::find(const DpIdentifier& id) const {
  if (id.getSystem() != SYSTEM_NUMBER || id.getDp() < 1 ||
      id.getDp() > static_cast<int32_t>(datapoints_.size()) || id.getDpType() != id.getDp()) {
    return nullptr;
  }
  const Datapoint& dp = datapoints_[id.getDp() - 1];
  if (id.getEl() < 0 || id.getEl() >= static_cast<int32_t>(dp.elements.size())) return nullptr;
  const bool plain = id.getConfig() == DPCONFIGNR_NOCONFIGNR && id.getAttr() == DPATTRIBUTE_NONE;
  const bool original = id.getConfig() == DPCONFIGNR_ORIGINAL &&
                        (id.getAttr() == DPATTRIBUTE_NONE || id.getAttr() == DPATTRIBUTE_VALUE ||
                         id.getAttr() == DPATTRIBUTE_STIME);
  return plain || original ? &dp.elements[id.getEl()] : nullptr;
}

DpStore::Element* DpStore::find(const DpIdentifier& id) {
  // Shares the checks of the const overload; the elements belong to this store, which is not const
  // here.
  return const_cast<Element*>(static_cast<const DpStore*>(this)->find(id));
}

// Null for records and unknown identifiers; _stime gives the source time, and any other accepted
// attribute a clone of the value.
std::unique_ptr<Variable> DpStore::read(const DpIdentifier& id) const {
  const Element* element = find(id);
  if (!element || !element->value) return nullptr;
  // An element never written keeps a default-constructed source time.
  if (id.getAttr() == DPATTRIBUTE_STIME) return std::make_unique<TimeVar>(element->sourceTime);
  return std::unique_ptr<Variable>(element->value->clone());
}

std::unique_ptr<Variable> DpStore::read(const char* name) const {
  DpIdentifier id;
  return getId(name, id) ? read(id) : nullptr;
}

// Resolves a writable element: NO_ELEMENT for unknown identifiers and records, NOT_A_VALUE for
// _stime, else OK with the element.
const DpStore::Element* DpStore::target(const DpIdentifier& id, DpWriteResult& result) const {
  const Element* element = find(id);
  result = !element || !element->value         ? DP_WRITE_NO_ELEMENT
           : id.getAttr() == DPATTRIBUTE_STIME ? DP_WRITE_NOT_A_VALUE
                                               : DP_WRITE_OK;
  return result == DP_WRITE_OK ? element : nullptr;
}

// Tells whether write would succeed, converting the value only to test it.
DpWriteResult DpStore::check(const DpIdentifier& id, const Variable& value) const {
  DpWriteResult result;
  const Element* element = target(id, result);
  if (!element) return result;
  const VariableType type = element->value->isA();
  return value.isA() == type || convert(value, type) ? DP_WRITE_OK : DP_WRITE_WRONG_TYPE;
}

// The value is cloned once into a shared variable, and both write overloads archive it while
// keepArchive_ is set.
DpWriteResult DpStore::write(const DpIdentifier& id, const Variable& value, const TimeVar& sourceTime) {
  return store(id, std::shared_ptr<const Variable>(value.clone()), sourceTime, keepArchive_);
}

DpWriteResult DpStore::write(const DpIdentifier& id, std::shared_ptr<const Variable> value,
                             const TimeVar& sourceTime) {
  return store(id, std::move(value), sourceTime, keepArchive_);
}

// Converts to the type of the element's current value, then sets value and source time; element
// and archive share one variable.
DpWriteResult DpStore::store(const DpIdentifier& id, std::shared_ptr<const Variable> value,
                             const TimeVar& sourceTime, bool archived) {
  DpWriteResult result;
  if (!target(id, result)) return result;
  Element& element = *find(id);
  const VariableType type = element.value->isA();
  // Null after converting means no conversion exists, for example text into an integer element.
  if (value->isA() != type) value = convert(*value, type);
  if (!value) return DP_WRITE_WRONG_TYPE;
  element.value = value;
  element.sourceTime = sourceTime;
  // Keyed by datapoint and element number only, so writes through any accepted attribute archive
  // to the same element.
  if (archived) archiveValue(ElementKey{id.getDp(), id.getEl()}, ArchivedValue{sourceTime, std::move(value)});
  return DP_WRITE_OK;
}

// archivedValues_ counts archived values store-wide and rises only when insert returns false.
// Every call adds one order entry and raises element.ordered, so ordered may exceed the values the
// element still holds.
void DpStore::archiveValue(ElementKey key, ArchivedValue value) {
  Element& element = elementAt(key);
  if (!element.archived.insert(std::move(value), MAX_ARCHIVED)) ++archivedValues_;
  archiveOrder_.push_back(key);
  ++element.ordered;
  keepWithinBound();
  // Entries the elements' own bounds left behind pile up; once the order exceeds twice the count
  // plus MAX_ARCHIVED, they are swept out.
  if (archiveOrder_.size() > 2 * archivedValues_ + MAX_ARCHIVED) compactArchiveOrder();
}

void DpStore::keepWithinBound() {
  // Each drop takes at least one entry of the order: an order that has none left ends it.
  while (archivedValues_ > maxArchivedValues_ && !archiveOrder_.empty()) dropFirstArchived();
}

// Drops the store's oldest archived value, logging the bound once until clear. Front entries whose
// value the element's own bound already dropped are skipped.
void DpStore::dropFirstArchived() {
  if (!archiveBoundLogged_) {
    archiveBoundLogged_ = true;
    const std::string text = "value archive: more than " + std::to_string(maxArchivedValues_) + " values (" +
                             MAX_ARCHIVED_VALUES_KEY + "): the oldest archived values are dropped";
    ErrHdl::error(1, 1, ARCHIVE_BOUND_ERROR, "DpStore", text.c_str());
  }
  // With ordered 5 and bounded 3, that element's next two front entries are skipped (5 > 3, 4 >
  // 3), and the third drops its oldest value.
  while (!archiveOrder_.empty()) {
    Element& element = elementAt(archiveOrder_.front());
    archiveOrder_.pop_front();
    // An entry its element's own bound left behind drops nothing.
    const bool leftBehind = element.ordered-- > element.archived.bounded();
    if (leftBehind) continue;
    element.archived.dropOldest();
    --archivedValues_;
    return;
  }
}

// Keeps each element's newest bounded() entries: walking from the front, an element's surplus
// entries go first, lowering ordered; with ordered 5 and bounded 3, its two oldest entries go.
void DpStore::compactArchiveOrder() {
  std::deque<ElementKey> kept;
  for (const ElementKey key : archiveOrder_) {
    Element& element = elementAt(key);
    if (element.ordered > element.archived.bounded()) {
      --element.ordered;
    } else {
      kept.push_back(key);
    }
  }
  archiveOrder_ = std::move(kept);
}

// Lowering the bound drops the oldest values at once; raising it brings none back.
void DpStore::setMaxArchivedValues(size_t count) {
  maxArchivedValues_ = count;
  keepWithinBound();
}

// Null for records and unknown identifiers.
const ArchivedValues* DpStore::archived(const DpIdentifier& id) const {
  const Element* element = find(id);
  return element && element->value ? &element->archived : nullptr;
}

// Adds a value at time straight to the element's archive, converted to its type; the current
// value, archivedValues_ and archiveOrder_ stay as they are.
void DpStore::archive(const DpIdentifier& id, const Variable& value, const TimeVar& time) {
  Element* element = find(id);
  if (!element || !element->value) throw std::invalid_argument("no element with values");
  std::shared_ptr<const Variable> converted = convert(value, element->value->isA());
  if (!converted) throw std::invalid_argument(writeResultText(DP_WRITE_WRONG_TYPE));
  element->archived.keep(ArchivedValue{time, std::move(converted)});
}

// Formats are kept per datapoint, keyed by element number; an element without one, or an unknown
// identifier, gives an empty text.
CharString DpStore::getFormat(const DpIdentifier& id) const {
  if (!find(id)) return CharString();
  const std::map<int32_t, CharString>& formats = datapoints_[id.getDp() - 1].formats;
  const auto format = formats.find(id.getEl());
  return format != formats.end() ? format->second : CharString();
}

// find accepts records, so a record may take a format here.
void DpStore::setFormat(const DpIdentifier& id, const CharString& format) {
  if (!find(id)) throw std::invalid_argument(writeResultText(DP_WRITE_NO_ELEMENT));
  datapoints_[id.getDp() - 1].formats[id.getEl()] = format;
}

// Unknown identifiers read as status 0, and setStatus ignores them.
uint64_t DpStore::getStatus(const DpIdentifier& id) const {
  const Element* element = find(id);
  return element ? element->status : 0;
}

void DpStore::setStatus(const DpIdentifier& id, uint64_t bits) {
  if (Element* element = find(id)) element->status = bits;
}

std::unique_ptr<Variable> DpStore::converted(const Variable& value, VariableType target) {
  return convert(value, target);
}

const char* DpStore::writeResultText(DpWriteResult result) {
  switch (result) {
    case DP_WRITE_OK:
      return "ok";
    case DP_WRITE_NO_ELEMENT:
      return "datapoint element does not exist";
    case DP_WRITE_WRONG_TYPE:
      return "value does not fit the element type";
    case DP_WRITE_NOT_A_VALUE:
      return "attribute cannot be written";
  }
  // Reached only for a value outside the four results.
  return "unknown write result";
}

// Reads at most MAX_FILE_SIZE; a null path is read under the name "(null)" and reported with an
// empty source. The file's identity is recorded only once its text loaded whole.
void DpStore::loadFile(const char* path) {
  const std::string name = path != nullptr ? path : "(null)";
  FileIdentity identity;
  const std::string text = readRegularFile(name, MAX_FILE_SIZE, &identity);
  loadText(text, path);
  loadedFiles_.push_back(identity);
}

// A file counts as loaded by identity, not by path, so another path to the same file is skipped.
// When no identity can be read, loadFile still runs.
bool DpStore::loadFileOnce(const char* path) {
  FileIdentity identity;
  if (FileAccess::fileIdentity(path, identity) &&
      std::find(loadedFiles_.begin(), loadedFiles_.end(), identity) != loadedFiles_.end()) {
    return false;
  }
  loadFile(path);
  return true;
}

// Loads the lines one by one into the staged copy; a failing line throws "source:line: reason",
// and the staged copy is dropped with it.
void DpStore::loadText(const std::string& text, const char* source) {
  // Staged on a copy: a text that does not load whole leaves this store as it was.
  DpStore staged(*this);
  std::vector<ElementKey> historyAdded;
  const std::string_view all(text);
  int number = 1;
  // Lines count from 1; a final newline ends the loop without an empty extra line, and a \r stays
  // in its line for the readers.
  for (size_t start = 0; start < all.size(); ++number) {
    const size_t end = std::min(all.find('\n', start), all.size());
    try {
      staged.loadLine(all.substr(start, end - start), historyAdded);
    } catch (const std::exception& e) {
      throw std::runtime_error(std::string(source ? source : "") + ":" + std::to_string(number) + ": " +
                               e.what());
    }
    start = end + 1;
  }
  // Each element's history sorted once, whatever the order of its lines.
  for (const ElementKey key : historyAdded) staged.elementAt(key).archived.sortKept();
  *this = std::move(staged);
}

namespace {

// The value of "<...> = <value>" at the end of a line, null when there is none.
std::unique_ptr<Variable> valueAfterEquals(std::string_view rest, VariableType type) {
  // Only blanks left means no value; anything else must begin with '='.
  const size_t start = rest.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return nullptr;
  if (rest[start] != '=') throw std::invalid_argument("expected '=' before the value");
  // Trailing spaces and \r are cut here, since ValueReader rejects \r after a value.
  std::string_view text = rest.substr(start + 1);
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  return ValueReader(text).read(type);
}

}  // namespace

// Lines read "element <name> <type> [= <value>]", "alias <element> <alias>", "history <name>
// <milliseconds> = <value>" or "format <name> "<text>""; an empty line, or one whose first word
// starts with #, is skipped.
void DpStore::loadLine(std::string_view line, std::vector<ElementKey>& historyAdded) {
  LineWords words(line);
  const std::string_view keyword = words.next();
  if (keyword.empty() || keyword[0] == '#') return;
  const std::string name(words.next());
  const std::string_view second = words.next();
  // Every other line needs at least three words, so "element a" alone fails here.
  if (second.empty()) throw std::invalid_argument("incomplete line");
  if (keyword == "alias") {
    if (!words.next().empty()) throw std::invalid_argument("unexpected text after the alias");
    // The second word is the alias and name is the element it stands for.
    addAlias(std::string(second).c_str(), name.c_str());
    return;
  }
  if (keyword == "history" || keyword == "format") {
    DpIdentifier id;
    // Records are refused, as they hold no value to keep a history or format for.
    if (!getId(name.c_str(), id) || !find(id) || !find(id)->value)
      throw std::invalid_argument("unknown element '" + name + "'");
    if (keyword == "format") {
      // The format is the line from its second word on: a quoted text may hold blanks.
      const auto format =
          ValueReader(line.substr(static_cast<size_t>(second.data() - line.data()))).read(TEXT_VAR);
      // The format must be one quoted text with nothing after it; a trailing \r already failed the
      // read.
      setFormat(id, static_cast<const TextVar&>(*format).getString());
      return;
    }
    // The time is read as integer milliseconds, so "0x10" is 16 ms.
    const auto time = ValueReader(second).read(TIME_VAR);
    Element& element = *find(id);
    // Read as a value of the element's type, kept as read.
    std::shared_ptr<const Variable> value = valueAfterEquals(words.rest(), element.value->isA());
    if (!value) throw std::invalid_argument("a history line needs '= <value>'");
    // In the file's order; the load sorts it once it has read the whole file.
    if (element.archived.appendKept(ArchivedValue{static_cast<const TimeVar&>(*time), std::move(value)})) {
      historyAdded.push_back(ElementKey{id.getDp(), id.getEl()});
    }
    return;
  }
  // Any other first word is an error, so a misspelt keyword stops the whole load.
  if (keyword != "element") throw std::invalid_argument("unknown keyword '" + std::string(keyword) + "'");
  DpElementType type;
  const std::string typeName(second);
  if (!elementTypeOfName(typeName.c_str(), type))
    throw std::invalid_argument("unknown element type '" + typeName + "'");
  // Before the element exists: a bad value adds nothing.
  std::unique_ptr<Variable> value = valueAfterEquals(words.rest(), valueTypeOf(type));
  // addElement throws for an existing element, so a file cannot declare an element twice.
  const DpIdentifier id = addElement(name.c_str(), type);
  // A file's initial value is no archived value: a project has an element per address.
  // One that is the type's default is that default already, shared.
  if (value && !isDefault(*value)) store(id, std::move(value), TimeVar(), false);
}
