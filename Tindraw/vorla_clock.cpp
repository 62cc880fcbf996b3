/*
 * Keeps one replaceable clock function that vorla_now calls, by default the system clock split
 * into whole seconds and milliseconds.
 */
#include "vorla_clock.h"

#include <chrono>

namespace {

vorla_clock_reading systemClock() {
  const int64_t milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
  // Negative times are floored so that milliseconds stay in 0..999: -1500 gives seconds -2 and
  // milliseconds 500.
  const int64_t seconds = milliseconds >= 0 ? milliseconds / 1000 : (milliseconds - 999) / 1000;
  return {seconds, static_cast<int32_t>(milliseconds - seconds * 1000)};
}

vorla_clock g_clock = systemClock;

}  // namespace

vorla_clock_reading vorla_now() {
  return g_clock();
}

void vorla_set_clock(vorla_clock clock) {
  g_clock = clock != nullptr ? clock : systemClock;
}

int32_t vorla_low_seconds(int64_t seconds) {
  return static_cast<int32_t>(static_cast<uint32_t>(seconds));
}
