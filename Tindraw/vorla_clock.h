// The one clock of the library's time stamps, replaceable for tests.
#ifndef TINDRAW_VORLA_CLOCK_H
#define TINDRAW_VORLA_CLOCK_H

#include <cstdint>

struct vorla_clock_reading {
  int64_t seconds;
  int32_t milliseconds;
};

using vorla_clock = vorla_clock_reading (*)();

// Seconds and milliseconds from one reading.
vorla_clock_reading vorla_now();
// Null restores the system clock.
void vorla_set_clock(vorla_clock clock);

// The seconds as the interface carries them: their low 32 bits.
int32_t vorla_low_seconds(int64_t seconds);

#endif
