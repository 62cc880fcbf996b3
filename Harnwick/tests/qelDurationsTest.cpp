// Durations of the driver run on a clock that never steps back: a wall clock
// set back ten minutes does not stretch them.
#include <gtest/gtest.h>

#include <functional>

#include "ConnFixture.h"
#include "qelDrvRsrce.h"

namespace {

using Durations = ConnFixture;

// Sets the driver's clock back ten minutes; the seam, read all the time in
// the driver, sees the step at once.
void setBack() {
  PlatformClock::useVirtual(PlatformClock::nowMs() - 600000);
  steadyTimeMs();
}

TEST_F(Durations, AClockSetBackDoesNotStretchThem) {
  qelConn* conn = registered("D", "P");
  const struct {
    const char* name;
    std::function<void()> begin;
    // True while the duration runs; may begin it anew once it has ended.
    std::function<bool()> running;
    int64_t lastMs;  // the last moment it still runs
  } cases[] = {
      {"work-procedure lock", [] { theService->lockWorkProc(); },
       [] { return theService->isWorkProcLocked(); }, 99},
      {"backup suspension",
       [] {
         theRsrc.m_cSuspOnBck = 1;
         qelDrvRsrce::isBackup();
         theRsrc.m_cSuspOnBck = 0;
       },
       [] { return qelDrvRsrce::isBackup(); }, 5000},
      {"watchdog pass",
       [] {
         wp_WatchdogLast = 0;
         theService->workProc();
       },
       [] {
         const int64_t last = wp_WatchdogLast;
         theService->workProc();
         return wp_WatchdogLast == last;
       },
       999},
      {"retry period", [conn] { conn->withinPeriod(); }, [conn] { return conn->withinPeriod(); }, 999},
  };
  theRsrc.m_cfgSuspOnBck = 5000;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.begin();
    setBack();
    PlatformClock::advance(c.lastMs);
    EXPECT_TRUE(c.running());
    PlatformClock::advance(1);
    EXPECT_FALSE(c.running());
  }
  theRsrc.m_cfgSuspOnBck = 0;
}

}  // namespace
