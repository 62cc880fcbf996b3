#include "ManClock.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace {

int64_t wallClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::atomic<ManClock::Source> g_source{&wallClockMs};

int64_t systemSteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The forward steps of bound sources, summed; a new binding goes on from the
// sum. The sum starts at the system's steady reading, so that a duration begun
// before the first binding does not go back.
class ForwardSteps {
 public:
  void detach() {
    std::lock_guard<std::mutex> lock(mutex_);
    source_ = nullptr;
  }

  int64_t read(ManClock::Source source) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t now = source();
    if (source != source_) {
      if (!started_) total_ = systemSteadyMs();
      started_ = true;
      source_ = source;
    } else if (now > last_) {
      total_ += now - last_;
    }
    last_ = now;
    return total_;
  }

 private:
  std::mutex mutex_;
  ManClock::Source source_ = nullptr;
  bool started_ = false;
  int64_t last_ = 0;
  int64_t total_ = 0;
};

ForwardSteps g_forwardSteps;

}  // namespace

int64_t steadyTimeMs() {
  const ManClock::Source source = g_source.load(std::memory_order_relaxed);
  if (source == &wallClockMs) return systemSteadyMs();
  return g_forwardSteps.read(source);
}

int64_t timeLongLong() {
  return g_source.load(std::memory_order_relaxed)();
}

void ManClock::bind(Source source) {
  g_forwardSteps.detach();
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
