#include <cinttypes>
#include <mutex>
#include <set>
#include <string_view>

#include "ManStat.h"
#include "ManStatCalc.h"

namespace {

// The one copy of a row text; blocks may be shown while the process ends, so the texts stay.
const std::string* shared(const char* text) {
  static std::mutex mutex;
  static auto* texts = new std::set<std::string, std::less<>>;
  std::lock_guard<std::mutex> lock(mutex);
  // Found without a copy of the text.
  const auto found = texts->find(std::string_view(text));
  return &*(found != texts->end() ? found : texts->emplace(text).first);
}

}  // namespace

ManLog::ManLog(const char* name, const mess& kind, const int64_t& period, bool in_second)
    : m_Created(timeLongLong()), m_Mess(&kind), m_Period(&period), m_InSecond(in_second ? 1000 : 1) {
  if (name != nullptr) m_Name = name;
}

void ManLog::add(const char* head, int calc_as, int show_as, bool no_reset, const char* tail) {
  Row row{};
  row.head = shared(head != nullptr ? head : "");
  row.tail = tail != nullptr ? shared(tail) : nullptr;
  row.calcAs = calc_as;
  row.showAs = show_as;
  row.noReset = no_reset;
  m_Rows.push_back(row);
}

void ManLog::set(double value, int pos) {
  if (masked()) return;
  if (pos < 0) throw 0;
  if (pos >= static_cast<int>(m_Rows.size())) return;
  ManLogLock lock;
  const int64_t now = timeLongLong();
  Row& row = m_Rows[pos];
  ManStatCalc::feed(row.calcAs, value, row.accumulator, row.entries);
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
    row.figure = ManStatCalc::reduce(row.calcAs, row.accumulator, row.entries, elapsed, row.figure);
    if (!row.noReset) row.accumulator = 0.0;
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
  if (m_Name) {
    text = m_Name->c_str();
    if (m_Mess->type != 0) {
      CharString within;
      within.format(" (within %" PRId64 " msec)\n", m_Elapsed);
      text += within;
    }
    text += "\n";
  }
  for (const Row& row : m_Rows) {
    text += row.head->c_str();
    if (row.showAs >= SHOW_REAL && row.showAs <= SHOW_TIME)
      text += ManStatValue::show(row.figure, row.showAs);
    if (row.tail != nullptr) text += row.tail->c_str();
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
