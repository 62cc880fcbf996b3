/*
 * Keeps the clock as an atomic function pointer, so a test can swap it while other threads stamp
 * messages; now() calls whichever source is stored.
 */
#include "LogClock.h"

#include <atomic>

namespace Zavo {
namespace Log {
namespace LogClock {

namespace {
std::atomic<Source> g_source{&Util::TimeUtils::getCurrentTime};
}  // namespace

Util::TimeUtils::Time now() {
  return g_source.load(std::memory_order_acquire)();
}

void setSource(Source source) {
  g_source.store(source ? source : &Util::TimeUtils::getCurrentTime, std::memory_order_release);
}

}  // namespace LogClock
}  // namespace Log
}  // namespace Zavo
