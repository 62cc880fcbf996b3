/*
 * Keeps the clock and the sleeper as atomic function pointers, so they can be replaced while other
 * threads call them. The local-time helpers wrap localtime_s or localtime_r, which fill the
 * caller's tm, and mktime.
 */
#include "ManTime.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace ManTime {

namespace {

int64_t systemClock() {
  using namespace std::chrono;
  // Truncated to whole milliseconds since the epoch.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

void realSleep(int64_t milliSeconds) {
  // A zero or negative sleep returns at once.
  if (milliSeconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliSeconds));
}

std::atomic<Clock> g_clock{systemClock};
std::atomic<Sleeper> g_sleeper{realSleep};

}  // namespace

int64_t nowMs() {
  return g_clock.load()();
}

void setClock(Clock clock) {
  g_clock = clock ? clock : systemClock;
}

void sleepMs(int64_t milliSeconds) {
  g_sleeper.load()(milliSeconds);
}

void setSleeper(Sleeper sleeper) {
  g_sleeper = sleeper ? sleeper : realSleep;
}

bool toLocal(int64_t seconds, std::tm& local) {
  const std::time_t time = static_cast<std::time_t>(seconds);
#ifdef _WIN32
  // localtime_s returns 0 on success, while localtime_r returns its tm pointer.
  return localtime_s(&local, &time) == 0;
#else
  return localtime_r(&time, &local) != nullptr;
#endif
}

bool fromLocal(const std::tm& local, int64_t& seconds) {
  // mktime normalizes the tm it is given, so it works on a copy and leaves the caller's tm as it
  // was.
  std::tm copy = local;
  const std::time_t time = std::mktime(&copy);
  // -1 is both the error value and the second before the epoch.
  if (time == static_cast<std::time_t>(-1)) return false;
  seconds = static_cast<int64_t>(time);
  return true;
}

bool isDaylightSaving(int64_t seconds) {
  std::tm local;
  // A negative tm_isdst means the system does not know, and it counts as not summer.
  return toLocal(seconds, local) && local.tm_isdst > 0;
}

}  // namespace ManTime
