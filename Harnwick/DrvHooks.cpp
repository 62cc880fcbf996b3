#include "DrvHooks.h"

#include "qelDrvRsrce.h"

// Constant-initialised, so usable before any other unit's start-up code.
qelMutex mtxPvssAccess;
qelMutex mtxKivAccess;
qelMutex mtxLogAccess;

std::atomic<bool> s_Exit{false};
std::atomic<bool> s_Init{true};

namespace {

// The labels are set once, before main; the mutexes themselves need no set-up.
const bool g_labelled = mtxPvssAccess.create(100000) && mtxKivAccess.create(100001) && mtxLogAccess.create(100002);

}  // namespace

void writeLock() {
  mtxLogAccess.lock();
}

void writeUnlock() {
  mtxLogAccess.unlock();
}

bool writeMask(int32_t id) {
  return (id & theRsrc.messCode()) != 0;
}

void pvssLock() {
  mtxPvssAccess.lock();
}

void pvssUnlock() {
  mtxPvssAccess.unlock();
}

void kivLock() {
  mtxKivAccess.lock();
}

void kivUnlock() {
  mtxKivAccess.unlock();
}
