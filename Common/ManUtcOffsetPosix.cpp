/*
 * Takes the offset from the tm_gmtoff field that localtime_r fills for the moment's local time.
 */
#include "ManUtcOffset.h"

#include <ctime>

static_assert(sizeof(time_t) == 8, "offsets of moments past 2038");

std::optional<int64_t> utcOffsetSeconds(int64_t moment) {
  const time_t when = static_cast<time_t>(moment);
  struct tm local {};
  if (localtime_r(&when, &local) == nullptr) return std::nullopt;
  return static_cast<int64_t>(local.tm_gmtoff);
}
