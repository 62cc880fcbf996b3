/*
 * Sleeps that end early once the driver stops, all waiting on one condition variable that wake
 * notifies.
 */
#include "qelExitWait.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "ManHooks.h"

namespace {

// The longest a sleeper goes without looking at s_Exit.
constexpr int32_t LOOK_MS = 100;

std::mutex g_exitMutex;
std::condition_variable g_exitChanged;

}  // namespace

bool qelExitWait::sleep(int32_t ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(ms);
  std::unique_lock<std::mutex> lock(g_exitMutex);
  while (!s_Exit) {
    const Clock::time_point now = Clock::now();
    if (now >= end) break;
    // Waking at least every LOOK_MS lets an s_Exit set by a signal handler, which notifies no one,
    // be seen; e.g. 250 ms waits 100, 100, then 50.
    g_exitChanged.wait_until(lock, std::min(end, now + std::chrono::milliseconds(LOOK_MS)));
  }
  return !s_Exit;
}

void qelExitWait::wake() {
  { std::lock_guard<std::mutex> lock(g_exitMutex); }
  g_exitChanged.notify_all();
}
