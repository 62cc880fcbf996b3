#ifndef COMMON_DPEPVSSLOCK_H
#define COMMON_DPEPVSSLOCK_H

#include "ManHooks.h"

// Holds the program's platform-access lock for a scope, so that no failure
// leaves it held.
class dpePvssLock {
 public:
  dpePvssLock() { pvssLock(); }
  ~dpePvssLock() { pvssUnlock(); }
  dpePvssLock(const dpePvssLock&) = delete;
  dpePvssLock& operator=(const dpePvssLock&) = delete;
};

#endif
