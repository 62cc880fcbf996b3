#include "ManClock.h"

#include <algorithm>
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

// The steady reading across bindings. Unbound, it is the system's steady clock,
// shifted on so as not to fall behind what a binding counted; bound, it goes on
// from the last reading and counts the source's forward steps. Neither a
// binding nor an unbinding sets it back.
class SteadyReading {
 public:
  // Lock-free: the program's own threads read it on the system clock.
  int64_t unbound() const { return systemSteadyMs() + offset_.load(std::memory_order_relaxed); }

  int64_t bound(ManClock::Source source) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t now = source();
    if (fresh_ || source != source_) {
      // The first reading of a binding counts no step: after the system's
      // clock it goes on from that clock's reading, after another source from
      // the last count.
      if (source_ == nullptr) total_ = std::max(total_, unbound());
      source_ = source;
      fresh_ = false;
    } else if (now > last_) {
      total_ += now - last_;
    }
    last_ = now;
    return total_;
  }

  // Called before `next` is bound; null: the system's clock.
  void rebind(ManClock::Source next) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (next != nullptr) {
      fresh_ = true;
      return;
    }
    if (source_ != nullptr) {
      const int64_t behind = total_ - systemSteadyMs();
      if (behind > offset_.load(std::memory_order_relaxed)) offset_.store(behind, std::memory_order_relaxed);
    }
    source_ = nullptr;
  }

 private:
  std::mutex mutex_;
  std::atomic<int64_t> offset_{0};
  // The source last read; null while the system's clock is read.
  ManClock::Source source_ = nullptr;
  bool fresh_ = false;
  int64_t last_ = 0;
  int64_t total_ = 0;
};

SteadyReading g_steady;

}  // namespace

int64_t steadyTimeMs() {
  const ManClock::Source source = g_source.load(std::memory_order_relaxed);
  if (source == &wallClockMs) return g_steady.unbound();
  return g_steady.bound(source);
}

int64_t timeLongLong() {
  return g_source.load(std::memory_order_relaxed)();
}

void ManClock::bind(Source source) {
  g_steady.rebind(source);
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
