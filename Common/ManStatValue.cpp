/*
 * ManStatValue feeds values into m_Value by its calc mode. Once its period has passed, it
 * publishes the reduced figure in m_AvgValue and resets the count, and the value too unless
 * no_reset is set. After a publication m_LockAvg holds the figure: further set(bool) calls return
 * true without recomputing until a new value is fed. show formats a number by display mode, and
 * showf forces a publication first. ManLogTimer uses the sum mode as a periodic timer.
 */
#include <cinttypes>
#include <cmath>
#include <limits>

#include "ManStat.h"
#include "ManStatCalc.h"

namespace {

// Truncates toward zero; values beyond 64 bits stay at the limits, NaN is 0.
int64_t truncated(double value) {
  // As a double this constant rounds to 2^63, so >= catches every value too large for int64_t;
  // -limit is exactly the int64_t minimum.
  constexpr double limit = 9223372036854775807.0;
  if (std::isnan(value)) return 0;
  if (value >= limit) return std::numeric_limits<int64_t>::max();
  if (value <= -limit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

CharString durationText(int64_t ms) {
  // Negative durations keep their sign in front of the hours.
  const bool negative = ms < 0;
  // Subtracting in unsigned arithmetic gives the magnitude of the int64_t minimum without signed
  // overflow.
  const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(ms) : static_cast<uint64_t>(ms);
  const uint64_t seconds = magnitude / 1000;
  CharString text;
  // -3723004 ms prints as "-01:02:03.004"; hours are not wrapped at 24.
  text.format("%s%02" PRIu64 ":%02d:%02d.%03d", negative ? "-" : "", seconds / 3600,
              static_cast<int>(seconds % 3600 / 60), static_cast<int>(seconds % 60),
              static_cast<int>(magnitude % 1000));
  return text;
}

}  // namespace

// Only the address of period is kept, so the referenced variable must outlive this object, and
// later changes to it take effect. in_second makes the period count in seconds.
ManStatValue::ManStatValue(double avg, int calc_as, bool no_reset, const int64_t& period, bool in_second)
    : m_AvgValue(avg),
      m_CalcAs(calc_as),
      m_NoReset(no_reset),
      m_Period(&period),
      m_InSecond(in_second ? 1000 : 1) {}

void ManStatValue::set(double value) {
  ManStatCalc::feed(m_CalcAs, value, m_Value, m_Entries);
  // A new value unlocks the figure so that the next due period publishes again.
  m_LockAvg = false;
}

bool ManStatValue::set(bool forced) {
  if (m_LockAvg) return true;
  const int64_t now = timeLongLong();
  // forced skips the period test and publishes at once.
  if (!forced && !ManStatCalc::due(now, m_Updated, *m_Period, m_InSecond)) return false;
  m_AvgValue = ManStatCalc::reduce(m_CalcAs, m_Value, m_Entries, now - m_Updated, m_AvgValue);
  // With no_reset, m_Value carries over into the next period, while the entry count restarts.
  if (!m_NoReset) m_Value = 0.0;
  m_Entries = 0;
  m_LockAvg = true;
  m_Updated = now;
  return true;
}

CharString ManStatValue::show(double value, int show_as) {
  CharString text;
  switch (show_as) {
    case SHOW_REAL:
      text.format("%.3f", value);
      break;
    case SHOW_INT:
      text.format("%" PRId64, truncated(value));
      break;
    case SHOW_YESNO:
      text = value != 0 ? "yes" : "no";
      break;
    case SHOW_TIME:
      // A zero time shows as empty text.
      if (value != 0) text = timeStampText(truncated(value));
      break;
    case SHOW_DURATION:
      text = durationText(truncated(value));
      break;
    // An unknown display mode gives empty text.
    default:
      break;
  }
  return text;
}

CharString ManStatValue::showf(int show_as) {
  set(true);
  return show(value(), show_as);
}

ManLogTimer::ManLogTimer(const int64_t& period, bool in_second)
    : ManStatValue(0.0, CALC_SUM, false, period, in_second) {}

// Feeding 0 unlocks the figure without changing the sum. set(false) therefore tests the period on
// each call and returns true once per elapsed period.
bool ManLogTimer::elapsed() {
  set(0.0);
  return set(false);
}
