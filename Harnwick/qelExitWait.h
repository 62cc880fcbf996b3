#ifndef HARNWICK_QELEXITWAIT_H
#define HARNWICK_QELEXITWAIT_H

#include <cstdint>

// Sleeps of the driver's threads that end as soon as the driver stops.
namespace qelExitWait {

// Sleeps up to `ms` of real time. Ends at once after `wake`, and within a
// tenth of a second when s_Exit is set by a signal handler, which cannot
// wake anyone. False when s_Exit is set.
bool sleep(int32_t ms);
// Wakes every sleeper; called once s_Exit is set.
void wake();

}  // namespace qelExitWait

#endif
