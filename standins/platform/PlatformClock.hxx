// The stand-in's clock for source times and scripted answer delays.
//
// By default it reads the system's wall clock and `Manager::dispatch` really waits.
// Tests switch it to virtual time: it then stands still until advanced, and a
// dispatch that finds nothing due moves it on by its wait time (or to the next
// scripted answer, when that comes sooner) instead of sleeping.
#pragma once

#include <cstdint>

#include "TimeVar.hxx"

class PlatformClock {
 public:
  // Milliseconds since the epoch.
  static int64_t nowMs();
  static TimeVar now();
  static bool isVirtual();
  // Virtual time starting at `startMs`.
  static void useVirtual(int64_t startMs);
  static void useSystem();
  // Moves virtual time on by `ms` (no effect on the system clock).
  static void advance(int64_t ms);
};
