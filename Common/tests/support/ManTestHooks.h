#ifndef COMMON_TESTS_SUPPORT_MANTESTHOOKS_H
#define COMMON_TESTS_SUPPORT_MANTESTHOOKS_H

#include <cstdint>

// The program hooks for tests: the log and platform-access locks are plain
// mutexes that remember whether they are held, the debug mask passes an id
// sharing a bit with it, and `s_Exit` is an ordinary flag.
namespace ManTestHooks {

void setMask(int32_t mask);
bool logLockHeld();
bool pvssLockHeld();
// How often `writeLock` was called since the last `resetCounts`.
int64_t logLockCount();
void resetCounts();

// Puts the toolkit's clock on the platform stand-in's virtual clock, starting
// at `startMs`; `useSystemClock` goes back to the wall clock.
void useVirtualClock(int64_t startMs);
void useSystemClock();

}  // namespace ManTestHooks

#endif
