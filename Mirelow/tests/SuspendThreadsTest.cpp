// The suspension on a thread of its own: it ends on manager command 100 or on a stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "IntegerVar.hxx"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "MirelowFixture.h"
#include "Platform.hxx"

namespace {

// Polls `condition` every millisecond for at most 10 s; false when it never held.
template <class Condition>
bool within10s(Condition condition) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class SuspendThreads : public MirelowTest {
 protected:
  // Runs a manager whose configuration file is missing, so that it suspends with
  // its live settings connected; `release` ends the suspension. A run that does
  // not suspend or does not end in time is stopped, and the test fails.
  void runSuspended(void (*release)(MirelowTest& test)) {
    ManRoot& manager = makeRoot();
    std::atomic<bool> ended{false};
    std::thread runner([&manager, &ended] {
      manager.run();
      ended = true;
    });
    const bool suspended = within10s([&manager] { return manager.state() == 1200; });
    if (suspended) release(*this);
    const bool released = suspended && within10s([&ended] { return ended.load(); });
    if (!released) s_Exit = true;
    runner.join();
    ASSERT_TRUE(suspended) << "the run did not suspend";
    ASSERT_TRUE(released) << "the suspension did not end";
    const std::string log = takeLog();
    EXPECT_NE(log.find(") Archive Manager has been suspended by a critical fault\n"), std::string::npos);
    EXPECT_EQ(log.find("Wait "), std::string::npos) << log;
    EXPECT_EQ(log.find("finished"), std::string::npos) << log;
  }
};

TEST_F(SuspendThreads, Command100EndsTheSuspension) {
  runSuspended([](MirelowTest&) {
    // A command pending when the suspension began is dropped: a new one acts.
    within10s([] {
      Platform::writeAsOtherManager("Mir.State.st_CommandIn", IntegerVar(0));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Platform::writeAsOtherManager("Mir.State.st_CommandIn", IntegerVar(100));
      return s_Hold.load();
    });
  });
  EXPECT_FALSE(s_Exit);
}

TEST_F(SuspendThreads, AStopEndsTheSuspension) {
  runSuspended([](MirelowTest&) { s_Exit = true; });
  EXPECT_FALSE(s_Hold);
}

}  // namespace
