/*
 * Formats times three ways: milliseconds go through timeStampText, whole seconds go through local
 * time, and durations go through ManStatValue.
 */
#include "ManTimeText.h"

#include <ctime>

#include "ManClock.h"
#include "ManStat.h"
#include "ManTime.h"

namespace ManTimeText {

CharString withMs(int64_t seconds, int32_t milliSeconds) {
  // For example, 10 s and 250 ms become 10250 ms.
  return timeStampText(seconds * 1000 + milliSeconds);
}

CharString seconds(int64_t seconds) {
  std::tm local{};
  if (!ManTime::toLocal(seconds, local)) return CharString();
  CharString text;
  // tm_year counts from 1900 and tm_mon from 0, hence the additions.
  text.format("%04d.%02d.%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
              local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

CharString duration(int64_t milliSeconds) {
  return ManStatValue::show(static_cast<double>(milliSeconds), SHOW_DURATION);
}

}  // namespace ManTimeText
