#ifndef COMMON_MANHOOKS_H
#define COMMON_MANHOOKS_H

#include <atomic>
#include <cstdint>

// Services that the toolkit calls and every program linking it defines.

// Take and release the program's log lock (not recursive).
void writeLock();
void writeUnlock();
// True when `id` passes the program's debug mask. Takes no lock.
bool writeMask(int32_t id);
// Take and release the program's platform-access lock (not recursive).
void pvssLock();
void pvssUnlock();
// Set when the program is stopping; never cleared.
extern std::atomic<bool> s_Exit;

// Holds the program's log lock for a scope, when told to take it.
class ManLogLock {
 public:
  explicit ManLogLock(bool take = true) : m_Taken(take) {
    if (m_Taken) writeLock();
  }
  ~ManLogLock() {
    if (m_Taken) writeUnlock();
  }
  ManLogLock(const ManLogLock&) = delete;
  ManLogLock& operator=(const ManLogLock&) = delete;

 private:
  bool m_Taken;
};

#endif
