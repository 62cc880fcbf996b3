// The local-time tests of the gathering cycle around the end of daylight-saving
// time. Times up to 12 hours after the epoch count as unset: there every test
// answers false, except `isStandard`, which answers true.
#pragma once

#include <cstdint>

namespace ManSummerHour {

bool isSummer(int64_t seconds);
bool isStandard(int64_t seconds);
// In summer time, and an hour later no longer.
bool isLastSummerHour(int64_t seconds);
// Not in summer time, and an hour earlier still.
bool isFirstWinterHour(int64_t seconds);
// Either of the two hours that the local clock shows twice.
bool isAmbiguous(int64_t seconds);
// The time with the minutes and seconds of its local time set to `value`, in the
// same summer or standard time.
int64_t withMinutesAndSeconds(int64_t seconds, int value);

}  // namespace ManSummerHour
