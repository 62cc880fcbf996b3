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

// The steady reading across bindings. Unbound, it is the system's steady clock,
// shifted on so as not to fall behind what a binding counted; bound, it goes on
// from the last reading and counts the source's forward steps. The binding is
// kept here, under the lock, so that a reader that saw the source before an
// unbinding does not bind it again; and since such a reader may still read
// either side of a rebinding, no reading is handed out below the latest one.
class SteadyReading {
 public:
  // Lock-free: the program's own threads read it on the system clock.
  int64_t unbound() { return handOut(systemSteadyMs() + offset_.load(std::memory_order_relaxed)); }

  int64_t bound() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Unbound since the caller looked.
    if (source_ == nullptr) return unbound();
    const int64_t now = source_();
    // The first reading of a binding counts no step.
    if (!fresh_ && now > last_) total_ += now - last_;
    fresh_ = false;
    last_ = now;
    total_ = handOut(total_);
    return total_;
  }

  // Null: the system's clock.
  void bind(ManClock::Source next) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (next == nullptr) {
      // Nothing handed out yet: nothing to stay ahead of.
      const int64_t latest = latest_.load();
      const int64_t behind = latest == INT64_MIN ? 0 : latest - systemSteadyMs();
      if (behind > offset_.load(std::memory_order_relaxed)) offset_.store(behind, std::memory_order_relaxed);
    } else if (source_ == nullptr) {
      // After the system's clock a binding goes on from that clock's reading.
      total_ = unbound();
    }
    source_ = next;
    fresh_ = true;
  }

 private:
  // The reading to hand out: `reading`, or the latest handed out when that is ahead.
  int64_t handOut(int64_t reading) {
    int64_t latest = latest_.load();
    while (reading > latest) {
      if (latest_.compare_exchange_weak(latest, reading)) return reading;
    }
    return latest;
  }

  std::mutex mutex_;
  std::atomic<int64_t> offset_{0};
  std::atomic<int64_t> latest_{INT64_MIN};
  // The bound source; null while the system's clock is read.
  ManClock::Source source_ = nullptr;
  bool fresh_ = false;
  int64_t last_ = 0;
  int64_t total_ = 0;
};

SteadyReading g_steady;

}  // namespace

int64_t steadyTimeMs() {
  if (g_source.load(std::memory_order_relaxed) == &wallClockMs) return g_steady.unbound();
  return g_steady.bound();
}

int64_t timeLongLong() {
  return g_source.load(std::memory_order_relaxed)();
}

void ManClock::bind(Source source) {
  g_steady.bind(source);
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
