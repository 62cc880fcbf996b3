/*
 * Keeps each distinct row format, and each distinct list of them, once per process in sets behind
 * one mutex, and builds statistics blocks whose rows point into that shared list. `set(value,
 * pos)` feeds a row's accumulator under the log lock. `set(forced)` reduces every row into its
 * figure once per period and marks the block waiting when it was fed. `show` then prints the block
 * as one message and clears the wait. A block's row array is made only at its first feed or
 * reduction, so a masked block holds none.
 */
#include <algorithm>
#include <cinttypes>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "ManStat.h"
#include "ManStatCalc.h"

struct ManLog::Format {
  std::string head;
  std::optional<std::string> tail;
  int calcAs;
  int showAs;
  bool noReset;
};

namespace {

// What makes two formats one: texts, a tail or none, and the modes.
using FormatKey = std::tuple<std::string_view, bool, std::string_view, int, int, bool>;

// An absent tail and an empty one differ only by the flag, so the two stay separate formats.
FormatKey keyOf(const ManLog::Format& format) {
  const std::string_view tail = format.tail ? std::string_view(*format.tail) : std::string_view();
  return {format.head, format.tail.has_value(), tail, format.calcAs, format.showAs, format.noReset};
}

// A null head keys as the empty text, so null and "" heads share one format.
FormatKey keyOf(const ManLog::RowDefinition& definition) {
  return {definition.head != nullptr ? definition.head : "",
          definition.tail != nullptr,
          definition.tail != nullptr ? definition.tail : "",
          definition.calcAs,
          definition.showAs,
          definition.noReset};
}

// Transparent, so `find` can compare a `RowDefinition` with stored formats without building a
// `Format` first.
struct FormatOrder {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return keyOf(a) < keyOf(b);
  }
};

// Guards the formats and the lists of formats.
std::mutex& formatsMutex() {
  // Made on the heap and never deleted, so it still exists while static objects are destroyed at
  // exit.
  static auto* mutex = new std::mutex;
  return *mutex;
}

// The one copy of a row format; blocks may be shown while the process ends, so the formats stay.
const ManLog::Format* shared(const ManLog::RowDefinition& definition) {
  // Never freed, and set nodes do not move on insert, so every returned pointer stays valid for
  // the process.
  static auto* formats = new std::set<ManLog::Format, FormatOrder>;
  std::lock_guard<std::mutex> lock(formatsMutex());
  // Found without a copy of the texts.
  const auto found = formats->find(definition);
  if (found != formats->end()) return &*found;
  ManLog::Format format{definition.head != nullptr ? definition.head : "", std::nullopt, definition.calcAs,
                        definition.showAs, definition.noReset};
  if (definition.tail != nullptr) format.tail = definition.tail;
  return &*formats->insert(std::move(format)).first;
}

// The one copy of a list of formats, which stays like the formats.
const ManLog::FormatList* shared(ManLog::FormatList list) {
  static auto* lists = new std::set<ManLog::FormatList>;
  std::lock_guard<std::mutex> lock(formatsMutex());
  // An equal list already present is returned instead. Formats are unique per key, so equal row
  // definitions give equal lists of pointers.
  return &*lists->insert(std::move(list)).first;
}

// The list of a block without rows.
const ManLog::FormatList* noFormats() {
  static const ManLog::FormatList* const none = shared(ManLog::FormatList());
  return none;
}

}  // namespace

ManLog::Rows::Rows(std::initializer_list<RowDefinition> rows) {
  FormatList formats;
  formats.reserve(rows.size());
  for (const RowDefinition& definition : rows) formats.push_back(shared(definition));
  m_Formats = shared(std::move(formats));
}

ManLog::ManLog(const char* name, const mess& kind, const int64_t& period, bool in_second)
    : m_Created(timeLongLong()),
      m_Name(name != nullptr ? name : ""),
      m_Formats(noFormats()),
      m_Mess(&kind),
      m_Period(&period),
      m_InSecond(in_second ? 1000 : 1),
      m_Named(name != nullptr) {}

ManLog::ManLog(const char* name, const mess& kind, const int64_t& period, bool in_second, const Rows& rows)
    : ManLog(name, kind, period, in_second) {
  m_Formats = rows.m_Formats;
}

void ManLog::add(const char* head, int calc_as, int show_as, bool no_reset, const char* tail) {
  // Extends a copy: the old list stays shared with other blocks made from it.
  FormatList formats = *m_Formats;
  formats.push_back(shared({head, calc_as, show_as, no_reset, tail}));
  // Rows already made are copied into a larger array; the new last row starts at 0.
  if (m_Rows) {
    auto rows = std::make_unique<Row[]>(formats.size());
    std::copy(m_Rows.get(), m_Rows.get() + rowCount(), rows.get());
    m_Rows = std::move(rows);
  }
  m_Formats = shared(std::move(formats));
}

ManLog::Row* ManLog::rows() {
  if (!m_Rows) m_Rows = std::make_unique<Row[]>(m_Formats->size());
  return m_Rows.get();
}

void ManLog::set(double value, int pos) {
  // Checked before the lock, so a masked feed costs only the mask test.
  if (masked()) return;
  if (pos < 0) throw 0;
  if (pos >= rowCount()) return;
  ManLogLock lock;
  const int64_t now = timeLongLong();
  Row& row = rows()[pos];
  ManStatCalc::feed(format(pos).calcAs, value, row.accumulator, row.entries);
  m_Changed = now;
}

bool ManLog::set(bool forced) {
  if (masked()) return false;
  // While a reduced block waits, it returns true without reducing again.
  if (m_Waiting) return true;
  if (!forced && !ManStatCalc::due(timeLongLong(), m_Updated, *m_Period, m_InSecond)) return false;
  ManLogLock lock;
  const int64_t now = timeLongLong();
  // Measured from the last reduction, or from creation the first time: created at 1000 ms and
  // reduced at 6000 ms gives 5000.
  const int64_t elapsed = now - (m_Updated != 0 ? m_Updated : m_Created);
  Row* const all = rows();
  for (int pos = 0; pos < rowCount(); ++pos) {
    Row& row = all[pos];
    row.figure = ManStatCalc::reduce(format(pos).calcAs, row.accumulator, row.entries, elapsed, row.figure);
    // `noReset` carries the accumulator into the next period; entries always restart at 0.
    if (!format(pos).noReset) row.accumulator = 0.0;
    row.entries = 0;
  }
  // Offered for showing only when something was fed since the last reduction.
  const bool fed = m_Changed >= m_Updated;
  // Both times start at 0, so the first reduction counts as fed even with nothing fed.
  if (fed) {
    m_Elapsed = elapsed;
    m_Waiting = true;
  }
  m_Updated = now;
  return fed;
}

void ManLog::show() {
  if (masked()) return;
  CharString text;
  if (m_Named) {
    text = m_Name.c_str();
    if (m_Mess->type != 0) {
      CharString within;
      within.format(" (within %" PRId64 " msec)\n", m_Elapsed);
      text += within;
    }
    text += "\n";
  }
  for (int pos = 0; pos < rowCount(); ++pos) {
    const Format& shown = format(pos);
    text += shown.head.c_str();
    // Only modes 1 to 4 print a figure; `SHOW_NONE` and `SHOW_DURATION` print head and tail alone.
    if (shown.showAs >= SHOW_REAL && shown.showAs <= SHOW_TIME)
      text += ManStatValue::show(row(pos).figure, shown.showAs);
    if (shown.tail) text += shown.tail->c_str();
    text += "\n";
  }
  // Cleared before the write, so the next `set(forced)` reduces again.
  reset();
  log(*m_Mess, text, true);
}

void ManLog::reset() {
  m_Elapsed = 0;
  m_Waiting = false;
}

bool ManLog::masked() const {
  return !writeMask(m_Mess->id);
}

const ManLog::Row& ManLog::row(int pos) const {
  if (pos < 0 || pos >= rowCount()) throw 0;
  // Rows not made yet have all their figures at 0.
  static const Row unfed;
  // One zeroed row is shared by every block whose rows are not made yet.
  return m_Rows ? m_Rows[pos] : unfed;
}
