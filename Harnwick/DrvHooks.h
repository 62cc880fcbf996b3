#ifndef HARNWICK_DRVHOOKS_H
#define HARNWICK_DRVHOOKS_H

#include <atomic>

#include "ManHooks.h"
#include "qelMutex.h"

// The driver's process locks. They are made before main and live until the
// process ends, so any thread may take them at any time. Order: pvssLock,
// then kivLock, then writeLock; none is recursive.
extern qelMutex mtxPvssAccess;  // label 100000: the platform API and platform-side queues
extern qelMutex mtxKivAccess;   // label 100001: the middleware-side queues
extern qelMutex mtxLogAccess;   // label 100002: log output

// Take and release the middleware-side queue lock.
void kivLock();
void kivUnlock();

// Set while the named context filters are not yet read; the middleware
// worker threads wait for it to clear.
extern std::atomic<bool> s_Init;

#endif
