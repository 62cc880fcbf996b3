#ifndef SELVANE_TESTS_CLOCKSETBACK_H
#define SELVANE_TESTS_CLOCKSETBACK_H

#include <atomic>
#include <cstdint>
#include <limits>

#include "ManClock.h"
#include "PlatformClock.hxx"

// The toolkit's clock on the platform's virtual time, set back an hour from
// the moment `from` on, as a time correction would.
class ClockSetBack {
 public:
  static constexpr int64_t HOUR_MS = 3600000;

  static void bindFrom(int64_t from) {
    setBackFrom() = from;
    ManClock::bind(&now);
  }

 private:
  static std::atomic<int64_t>& setBackFrom() {
    static std::atomic<int64_t> from{std::numeric_limits<int64_t>::max()};
    return from;
  }
  static int64_t now() {
    const int64_t platform = PlatformClock::nowMs();
    return platform >= setBackFrom() ? platform - HOUR_MS : platform;
  }
};

#endif
