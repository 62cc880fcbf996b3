/*
 * Each test is built on ManTime::isDaylightSaving behind the UNSET_TIME guard. The hour tests
 * compare a time with the same time an hour later or earlier, which finds the two hours that the
 * local clock shows twice.
 */
#include "ManSummerHour.h"

#include <ctime>

#include "ManTime.h"

namespace ManSummerHour {

namespace {

// 12 hours in seconds: times at or below it count as unset.
constexpr int64_t UNSET_TIME = 43200;
constexpr int64_t HOUR = 3600;

}  // namespace

bool isSummer(int64_t seconds) {
  return seconds > UNSET_TIME && ManTime::isDaylightSaving(seconds);
}

bool isStandard(int64_t seconds) {
  return seconds <= UNSET_TIME || !ManTime::isDaylightSaving(seconds);
}

bool isLastSummerHour(int64_t seconds) {
  // A time t is the last summer hour when t is in summer time and t + 3600 is not, so only the
  // hour just before the switch passes.
  return seconds > UNSET_TIME && isSummer(seconds) && !isSummer(seconds + HOUR);
}

bool isFirstWinterHour(int64_t seconds) {
  return seconds > UNSET_TIME && isSummer(seconds - HOUR) && !isSummer(seconds);
}

bool isAmbiguous(int64_t seconds) {
  return isLastSummerHour(seconds) || isFirstWinterHour(seconds);
}

int64_t withMinutesAndSeconds(int64_t seconds, int value) {
  std::tm local{};
  if (!ManTime::toLocal(seconds, local)) return seconds;
  local.tm_min = value;
  // Minutes and seconds both get `value`. The copy keeps toLocal's tm_isdst, so mktime picks the
  // same reading of a repeated hour.
  local.tm_sec = value;
  int64_t result = seconds;
  // On any failed conversion the input comes back unchanged.
  return ManTime::fromLocal(local, result) ? result : seconds;
}

}  // namespace ManSummerHour
