// Wall-clock time, local time and sleeping for the archive manager.
//
// "Now" comes from one replaceable clock: the program binds it to the clock its
// waits use, tests to a virtual one. Sleeping goes through one replaceable function,
// so that tests can count sleeps instead of waiting. Both seams may be replaced while
// other threads read them.
#pragma once

#include <cstdint>
#include <ctime>

namespace ManTime {

using Clock = int64_t (*)();
using Sleeper = void (*)(int64_t milliSeconds);

// Milliseconds since the epoch (seconds × 1000 + milliseconds) from the clock.
int64_t nowMs();
// Null restores the system's wall clock.
void setClock(Clock clock);

void sleepMs(int64_t milliSeconds);
// Null restores the real sleep.
void setSleeper(Sleeper sleeper);

// The broken-down local time of `seconds`; false when the system cannot convert it.
bool toLocal(int64_t seconds, std::tm& local);
// The seconds of a broken-down local time. `tm_isdst` chooses between the two
// readings of a repeated hour (1 summer time, 0 standard time, negative: the
// system's choice); false when the system cannot convert it (also for the second
// before the epoch, which the system cannot tell from a failure).
bool fromLocal(const std::tm& local, int64_t& seconds);
// True when `seconds` lies in daylight-saving time; false also when unknown.
bool isDaylightSaving(int64_t seconds);

}  // namespace ManTime
