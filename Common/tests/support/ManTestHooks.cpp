/*
 * Test versions of the program's lock, mask and exit hooks: the log lock counts how often
 * writeLock takes it, writeMask passes an id sharing a bit with the mask setMask stores, and the
 * ManTestHooks functions read this state and switch the toolkit's clock.
 */
#include "ManTestHooks.h"

#include <atomic>
#include <mutex>

#include "ManClock.h"
#include "ManHooks.h"
#include "PlatformClock.hxx"

std::atomic<bool> s_Exit{false};

namespace {

std::atomic<int32_t> g_mask{0};
std::atomic<int64_t> g_logLockCount{0};

// A mutex that tells whether someone holds it.
class HeldMutex {
 public:
  void lock() {
    mutex_.lock();
    held_ = true;
  }
  void unlock() {
    // Cleared before the unlock: cleared after it, a thread that has just taken the lock could
    // have its true overwritten.
    held_ = false;
    mutex_.unlock();
  }
  bool held() const { return held_; }

 private:
  std::mutex mutex_;
  std::atomic<bool> held_{false};
};

HeldMutex g_logLock;
HeldMutex g_pvssLock;

}  // namespace

void writeLock() {
  g_logLock.lock();
  ++g_logLockCount;
}

void writeUnlock() {
  g_logLock.unlock();
}

bool writeMask(int32_t id) {
  // A mask of 0 passes no id; a mask of 6 passes ids 2 and 4 but not 1.
  return (id & g_mask) != 0;
}

void pvssLock() {
  g_pvssLock.lock();
}

void pvssUnlock() {
  g_pvssLock.unlock();
}

namespace ManTestHooks {

void setMask(int32_t mask) {
  g_mask = mask;
}

bool logLockHeld() {
  return g_logLock.held();
}

bool pvssLockHeld() {
  return g_pvssLock.held();
}

int64_t logLockCount() {
  return g_logLockCount;
}

void resetCounts() {
  g_logLockCount = 0;
}

void useVirtualClock(int64_t startMs) {
  PlatformClock::useVirtual(startMs);
  ManClock::bind(&PlatformClock::nowMs);
}

void useSystemClock() {
  ManClock::bind(nullptr);
  PlatformClock::useSystem();
}

}  // namespace ManTestHooks
