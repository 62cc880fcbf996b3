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

FormatKey keyOf(const ManLog::Format& format) {
  const std::string_view tail = format.tail ? std::string_view(*format.tail) : std::string_view();
  return {format.head, format.tail.has_value(), tail, format.calcAs, format.showAs, format.noReset};
}

FormatKey keyOf(const ManLog::RowDefinition& definition) {
  return {definition.head != nullptr ? definition.head : "",
          definition.tail != nullptr,
          definition.tail != nullptr ? definition.tail : "",
          definition.calcAs,
          definition.showAs,
          definition.noReset};
}

struct FormatOrder {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const {
    return keyOf(a) < keyOf(b);
  }
};

// The one copy of a row format; blocks may be shown while the process ends, so the formats stay.
const ManLog::Format* shared(const ManLog::RowDefinition& definition) {
  static std::mutex mutex;
  static auto* formats = new std::set<ManLog::Format, FormatOrder>;
  std::lock_guard<std::mutex> lock(mutex);
  // Found without a copy of the texts.
  const auto found = formats->find(definition);
  if (found != formats->end()) return &*found;
  ManLog::Format format{definition.head != nullptr ? definition.head : "", std::nullopt, definition.calcAs,
                        definition.showAs, definition.noReset};
  if (definition.tail != nullptr) format.tail = definition.tail;
  return &*formats->insert(std::move(format)).first;
}

}  // namespace

ManLog::Rows::Rows(std::initializer_list<RowDefinition> rows) {
  m_Formats.reserve(rows.size());
  for (const RowDefinition& definition : rows) m_Formats.push_back(shared(definition));
}

ManLog::ManLog(const char* name, const mess& kind, const int64_t& period, bool in_second)
    : m_Created(timeLongLong()),
      m_Name(name != nullptr ? name : ""),
      m_Mess(&kind),
      m_Period(&period),
      m_InSecond(in_second ? 1000 : 1),
      m_Named(name != nullptr) {}

ManLog::ManLog(const char* name, const mess& kind, const int64_t& period, bool in_second, const Rows& rows)
    : ManLog(name, kind, period, in_second) {
  m_Rows.reserve(rows.m_Formats.size());
  for (const Format* format : rows.m_Formats) m_Rows.push_back(Row{format});
}

void ManLog::add(const char* head, int calc_as, int show_as, bool no_reset, const char* tail) {
  m_Rows.push_back(Row{shared({head, calc_as, show_as, no_reset, tail})});
}

void ManLog::set(double value, int pos) {
  if (masked()) return;
  if (pos < 0) throw 0;
  if (pos >= static_cast<int>(m_Rows.size())) return;
  ManLogLock lock;
  const int64_t now = timeLongLong();
  Row& row = m_Rows[pos];
  ManStatCalc::feed(row.format->calcAs, value, row.accumulator, row.entries);
  m_Changed = now;
}

bool ManLog::set(bool forced) {
  if (masked()) return false;
  if (m_Waiting) return true;
  if (!forced && !ManStatCalc::due(timeLongLong(), m_Updated, *m_Period, m_InSecond)) return false;
  ManLogLock lock;
  const int64_t now = timeLongLong();
  const int64_t elapsed = now - (m_Updated != 0 ? m_Updated : m_Created);
  for (Row& row : m_Rows) {
    row.figure = ManStatCalc::reduce(row.format->calcAs, row.accumulator, row.entries, elapsed, row.figure);
    if (!row.format->noReset) row.accumulator = 0.0;
    row.entries = 0;
  }
  // Offered for showing only when something was fed since the last reduction.
  const bool fed = m_Changed >= m_Updated;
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
  for (const Row& row : m_Rows) {
    const Format& format = *row.format;
    text += format.head.c_str();
    if (format.showAs >= SHOW_REAL && format.showAs <= SHOW_TIME)
      text += ManStatValue::show(row.figure, format.showAs);
    if (format.tail) text += format.tail->c_str();
    text += "\n";
  }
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
  if (pos < 0 || pos >= static_cast<int>(m_Rows.size())) throw 0;
  return m_Rows[pos];
}
