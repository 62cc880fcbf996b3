// The suspension on a thread of its own: it ends on manager command 100 or on a stop.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "IntegerVar.hxx"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "MirelowFixture.h"
#include "Platform.hxx"

namespace {

class SuspendThreads : public MirelowTest {
 protected:
  // Runs a manager whose configuration file is missing, so that it suspends with
  // its live settings connected; `release` ends the suspension.
  void runSuspended(void (*release)(MirelowTest& test)) {
    ManRoot& manager = makeRoot();
    std::thread runner([&manager] { manager.run(); });
    while (manager.state() != 1200) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    release(*this);
    runner.join();
    const std::string log = takeLog();
    EXPECT_NE(log.find(") Archive Manager has been suspended by a critical fault\n"), std::string::npos);
    EXPECT_EQ(log.find("Wait "), std::string::npos) << log;
    EXPECT_EQ(log.find("finished"), std::string::npos) << log;
  }
};

TEST_F(SuspendThreads, Command100EndsTheSuspension) {
  runSuspended([](MirelowTest&) {
    // A command pending when the suspension began is dropped: a new one acts.
    while (!s_Hold) {
      Platform::writeAsOtherManager("Mir.State.st_CommandIn", IntegerVar(0));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Platform::writeAsOtherManager("Mir.State.st_CommandIn", IntegerVar(100));
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_FALSE(s_Exit);
}

TEST_F(SuspendThreads, AStopEndsTheSuspension) {
  runSuspended([](MirelowTest&) { s_Exit = true; });
  EXPECT_FALSE(s_Hold);
}

}  // namespace
