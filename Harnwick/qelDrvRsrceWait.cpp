/*
 * Lets worker threads wait until the context filters are taken in, and tells whether the driver is
 * to act as in backup state. clearInit ends that wait for good, while wakeSCFs only makes waiters
 * look at s_Exit again.
 */
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "DrvHooks.h"
#include "ManClock.h"
#include "dpeIntern.h"
#include "qelDrvRsrce.h"

namespace {

std::mutex g_initMutex;
std::condition_variable g_initChanged;

// The last work-procedure turn seen in backup state, on the steady clock; 0: none.
std::atomic<int64_t> g_lastBackup{0};

}  // namespace

void qelDrvRsrce::waitSCFs() {
  std::unique_lock<std::mutex> lock(g_initMutex);
  while (!s_Exit && s_Init) g_initChanged.wait_for(lock, std::chrono::seconds(1));
}

void qelDrvRsrce::clearInit() {
  {
    std::lock_guard<std::mutex> lock(g_initMutex);
    s_Init = false;
  }
  g_initChanged.notify_all();
}

void qelDrvRsrce::wakeSCFs() {
  { std::lock_guard<std::mutex> lock(g_initMutex); }
  // The empty lock above orders this after any waiter's test of s_Exit, so none misses the wake
  // between its test and its wait.
  g_initChanged.notify_all();
}

bool qelDrvRsrce::isBackup() {
  if (theRsrc.m_cfgSuspOnBck <= 0) return false;
  const int64_t now = steadyTimeMs();
  if (theRsrc.m_cSuspOnBck >= 1) {
    g_lastBackup = now;
    return true;
  }
  const int64_t last = g_lastBackup;
  if (last == 0) return false;
  // Backup lasts m_cfgSuspOnBck more ms after the last turn seen in it; e.g. last 10000, limit
  // 500: true up to 10500, then forgotten.
  if (now - last <= theRsrc.m_cfgSuspOnBck) return true;
  g_lastBackup = 0;
  return false;
}

void qelDrvRsrce::forgetBackup() {
  g_lastBackup = 0;
}
