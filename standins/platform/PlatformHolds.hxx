// How many things the platform holds for an answer object (answers and hotlinks waiting, its
// connections, an owned answer that never comes), counted in the object itself: one it holds
// nothing for, as every answer object of a request once answered, is forgotten without a
// look-up. Changed only with the platform locked.
#pragma once

#include <cstddef>

#include "WaitForAnswer.hxx"

class PlatformHolds {
 public:
  static void add(const WaitForAnswer* object, size_t count = 1) { object->platformHolds_ += count; }
  static void remove(const WaitForAnswer* object, size_t count = 1) { object->platformHolds_ -= count; }
  static bool any(const WaitForAnswer* object) { return object->platformHolds_ > 0; }
};
