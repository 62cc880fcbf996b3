/*
 * The tests drive qelStatistics::turn on the driver's clock and check which titled blocks it
 * prints. The "-m" mask chooses the blocks, and each block is due at the first turn, then once a
 * period, and after that only in a period that got values. makeDevice builds one device,
 * connection and tag for the device blocks, and feed gives the four service blocks a value. A
 * second fixture runs the real statistics thread on the system clock while devices are added. It
 * checks that the thread shows them and stops once s_Exit is set.
 */
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "DevFixture.h"
#include "ManLog.h"
#include "qelStatistics.h"

namespace {

class qelStatisticsTest : public DevFixture {
 protected:
  // The device "devA" holding the connection propA with the tag tagA.
  static void makeDevice() { link(*connect(*device("devA"), "devA", "propA"), {"tagA", srcSpont, 2, 1, 1}); }

  // Gives each of the four service blocks something, so each has a value to show in the next
  // period.
  static void feed(qelHWService& service) {
    for (ManLog* block : {service.m_stWorkProc.get(), service.m_stPoller.get(), service.m_stSender.get(),
                          service.m_stHandleReply.get()}) {
      block->set(1, 0);
    }
  }
};

TEST_F(qelStatisticsTest, MaskChoosesTheBlocksShownEachPeriod) {
  struct Case {
    const char* mask;
    std::vector<std::string> shown;
  };
  // The masks map to blocks as listed here. 10000 shows workProc and f0000 shows all four service
  // blocks. 100000 shows devices, 300000 adds properties and 700000 adds tags. 400000 alone, the
  // tag bit without the device and property bits, shows nothing.
  const std::vector<Case> cases = {
      {"0", {}},
      {"10000", {"PVSS workProc statistics"}},
      {"f0000",
       {"PVSS workProc statistics", "PVSS polling statistics", "PVSS sending statistics",
        "KIV handleReply statistics"}},
      {"100000", {"devA device statistics"}},
      {"300000", {"devA device statistics", "PROPERTY: propA"}},
      {"700000", {"devA device statistics", "PROPERTY: propA", "TAG: tagA"}},
      {"400000", {}},
  };
  for (const Case& c : cases) {
    theRsrc.setArgs((std::string("-m ") + c.mask).c_str());
    makeDevice();
    qelHWService service;
    qelStatistics statistics(service);
    std::vector<std::string> expected = c.shown;
    // Each title is expected twice: once at the first turn and once after PERIOD_MS. The third
    // turn, only 10 ms later, is not due and adds nothing.
    expected.insert(expected.end(), c.shown.begin(), c.shown.end());
    // Every block is due at the first turn, then once a period.
    const std::string out = printed([&] {
      statistics.turn();
      feed(service);
      PlatformClock::advance(PERIOD_MS);
      statistics.turn();
      PlatformClock::advance(10);
      statistics.turn();
    });
    EXPECT_EQ(titles(out), expected) << c.mask;
    // The device and connection are removed, so the next case's makeDevice starts from an empty
    // registry.
    theDev.rm();
    theConn.rm();
  }
}

TEST_F(qelStatisticsTest, ServiceBlockIsShownOnlyForPeriodsWithValues) {
  theRsrc.setArgs("-m 10000");
  qelStatistics statistics(*theService);
  // The first turn shows the block whatever it got: nothing yet, so its figures are 0.
  const std::string first = printed([&] { statistics.turn(); });
  EXPECT_EQ(titles(first), std::vector<std::string>{"PVSS workProc statistics"});
  EXPECT_NE(first.find("\n            numb of properties: 0\n"), std::string::npos) << first;
  // Periods go fed, unfed, fed: a period without values prints nothing, and the block comes back
  // in the next fed period.
  for (bool fed : {true, false, true}) {
    if (fed) feed(*theService);
    PlatformClock::advance(PERIOD_MS);
    const std::string out = printed([&] { statistics.turn(); });
    if (fed) {
      EXPECT_NE(out.find(") PVSS workProc statistics (within 10000 msec)\n"), std::string::npos) << out;
      EXPECT_EQ(titles(out).size(), 1u) << out;
    } else {
      EXPECT_EQ(out, "");
    }
  }
}

TEST_F(qelStatisticsTest, TimerRunsWhileNothingIsShown) {
  theRsrc.setArgs("-m 0");
  makeDevice();
  qelStatistics statistics(*theService);
  std::string out = printed([&] {
    statistics.turn();
    PlatformClock::advance(PERIOD_MS);
    statistics.turn();
    // The timer restarted at the last turn: switching devices on waits for its next period.
    PlatformClock::advance(PERIOD_MS / 2);
    // The mask changes halfway through the period, so this turn must still print nothing.
    theRsrc.setArgs("-m 100000");
    statistics.turn();
  });
  EXPECT_EQ(out, "");
  PlatformClock::advance(PERIOD_MS / 2);
  out = printed([&] { statistics.turn(); });
  EXPECT_EQ(titles(out), std::vector<std::string>{"devA device statistics"});
}

TEST_F(qelStatisticsTest, NoDeviceIsShownOnceStopping) {
  theRsrc.setArgs("-m 700000");
  makeDevice();
  qelStatistics statistics(*theService);
  // Even with every device bit set, s_Exit stops device blocks from being shown.
  s_Exit = true;
  EXPECT_EQ(printed([&] { statistics.turn(); }), "");
}

// The statistics thread on the system clock with a 1 ms period.
class StatisticsThreads : public DevFixture {
 protected:
  void SetUp() override {
    DevFixture::SetUp();
    ManClock::bind(nullptr);
    theRsrc.m_cfgStatTime = 1;
  }

  // The device's block has shown at least one connection; read under pvssLock
  // like the thread writes it.
  static bool shownConnection(qelDev& dev) {
    dpePvssLock lock;
    return dev.m_stKivDev->value(0) >= 1;
  }
};

TEST_F(StatisticsThreads, ShowsDevicesWhileTheyGrowAndEndsAtExit) {
  theRsrc.setArgs("-m 700000");
  qelHWService service;
  // run takes the address of a pointer to the service as the thread's argument.
  void* self = &service;
  const std::string out = printed([&] {
    // The thread starts before any device exists, so it must pick up the devices added while it
    // runs.
    service.m_thrKivStatistics.run(&qelHWService::kivStatistics, 1, &self);
    std::vector<qelDev*> devices;
    for (int d = 0; d < 8; ++d) {
      const std::string name = "dev" + std::to_string(d);
      devices.push_back(device(name.c_str()));
      for (int c = 0; c < 3; ++c) {
        qelConn* conn = connect(*devices.back(), name.c_str(), ("prop" + std::to_string(c)).c_str());
        for (int t = 0; t < 3; ++t) link(*conn, {("tag" + std::to_string(t)).c_str(), t % 2, 2, 1, 1});
        dpePvssLock lock;
        // The mapping is removed under dpePvssLock, the lock the statistics thread reads under.
        conn->m_hwMaps.rm(0);
      }
    }
    // Bounded, so a thread that never shows fails rather than hangs.
    for (int wait = 0; wait < 10000 && !shownConnection(*devices.back()); ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(shownConnection(*devices.back()));
    // The thread has to end by itself once s_Exit is set; join would block otherwise.
    s_Exit = true;
    service.m_thrKivStatistics.join();
  });
  EXPECT_FALSE(service.m_thrKivStatistics.running());
  // Both the last device added and a tag line must have been shown.
  EXPECT_NE(out.find(") dev7 device statistics (within "), std::string::npos);
  EXPECT_NE(out.find(") TAG: tag2 (within "), std::string::npos);
}

}  // namespace
