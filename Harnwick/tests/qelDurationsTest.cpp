// Durations of the driver run on a clock that never steps back: a wall clock
// set back ten minutes does not stretch them.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "ConnFixture.h"
#include "DrvHooks.h"
#include "ManLog.h"
#include "NoRequest.h"
#include "SimValue.h"
#include "ZavoSim.h"
#include "kivData.h"
#include "qelDrvRsrce.h"
#include "qelQuerier.h"
#include "qelReplyHandler.h"
#include "qelSender.h"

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
  qelDrvRsrce::forgetBackup();
}

// Each reading ten minutes before the last.
int64_t fallingClock() {
  static std::atomic<int64_t> ms{1329942208045};
  return ms -= 600000;
}

// An access method whose reads give one Int entry "tg".
class ReadingApm : public IdleApm {
 public:
  ReadingApm() : IdleApm(0) {}
  apm* dup() const override { return new ReadingApm(*this); }
  kivData* syncGet(qelHandler&, const imapHw2Kiv*) override {
    auto data = std::make_unique<kivData>();
    data->insert("tg", int32_t{1});
    return data.release();
  }
};

// The statistics' times of a set, a read and a reply are durations too: a
// clock set back while one is handled does not make its time negative.
TEST_F(Durations, StatisticsTimesDoNotGoBackWithTheClock) {
  theRsrc.setArgs("-m 0xE0000");
  ZavoSim::reset();
  ZavoSim::addProperty("D", "S", 3600000);
  ZavoSim::addTag("D", "S", "tg", SimValue::parse(kivDataEntry::TYPE_INT, "1"), SimGenerator::constant());
  const struct {
    const char* name;
    std::function<void()> handle;
    std::function<const ManLog&()> block;
    int timeRow;
  } cases[] = {
      {"set",
       [] {
         qelConn* conn = registered("D", "S", false);
         conn->qelHandle();
         auto prop = std::make_unique<qelProp>(conn, false);
         auto tag = std::make_unique<qelTag>("tg");
         tag->data.alloc(1002, 1);
         tag->data.pInt[0] = 7;
         prop->kivTags.add("tg", tag.release());
         qelConn::pushSend(prop.release());
         qelSender(*theService).pass();
       },
       [] { return std::cref(*theService->m_stSender); }, 2},
      {"read",
       [] {
         qelConn* conn = registered("D", "R", false);
         conn->replaceAccess(new ReadingApm);
         map(*conn, "tg");
         {
           std::lock_guard<qelMutex> lock(mtxKivAccess);
           theQuerier.add(conn);
         }
         qelQuerier(*theService).pass();
       },
       [] { return std::cref(*theService->m_stPoller); }, 3},
      {"reply",
       [] {
         kivData data;
         data.insert("tg", int32_t{1});
         registered("D", "A")->m_Reply->handleReply(NoRequest(), data);
       },
       [] { return std::cref(*theService->m_stHandleReply); }, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManClock::bind(&fallingClock);
    c.handle();
    ManClock::bind(&PlatformClock::nowMs);
    EXPECT_EQ(c.block().current(0), 1.0);
    EXPECT_EQ(c.block().current(c.timeRow), 0.0);
  }
  ZavoSim::reset();
}

}  // namespace
