/*
 * Keeps one process-wide clock in milliseconds: it reads the system wall clock until `useVirtual`
 * switches it to a held count, which only `advance` moves on.
 */
#include "PlatformClock.hxx"

#include <atomic>
#include <chrono>

namespace {
std::atomic<bool> g_virtual{false};
std::atomic<int64_t> g_virtualMs{0};
}  // namespace

int64_t PlatformClock::nowMs() {
  if (g_virtual) return g_virtualMs;
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

TimeVar PlatformClock::now() {
  return TimeVar::fromMilliSeconds(nowMs());
}

bool PlatformClock::isVirtual() {
  return g_virtual;
}

void PlatformClock::useVirtual(int64_t startMs) {
  g_virtualMs = startMs;
  g_virtual = true;
}

void PlatformClock::useSystem() {
  g_virtual = false;
}

void PlatformClock::advance(int64_t ms) {
  // Zero and negative steps are ignored, so `advance` never moves virtual time back.
  if (ms > 0) g_virtualMs += ms;
}
