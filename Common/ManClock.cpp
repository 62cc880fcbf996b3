#include "ManClock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

int64_t wallClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::atomic<ManClock::Source> g_source{&wallClockMs};

}  // namespace

int64_t timeLongLong() {
  return g_source.load(std::memory_order_relaxed)();
}

void ManClock::bind(Source source) {
  g_source = source != nullptr ? source : &wallClockMs;
}

CharString timeStampText(int64_t ms) {
  // Floor division keeps the milliseconds in 0 ... 999 before 1970 too.
  int64_t seconds = ms / 1000;
  int64_t millis = ms % 1000;
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  const time_t when = static_cast<time_t>(seconds);
  struct tm local {};
  if (localtime_r(&when, &local) == nullptr) return CharString();
  char text[64];
  std::snprintf(text, sizeof(text), "%04d.%02d.%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return CharString(text);
}
