/*
 * Runs ManRoot::run to its end on the virtual platform clock and compares the printed log, the
 * ZavoServerControls calls and the final time. The cases are an exit while connecting, settings
 * that fail after the banner, a start that serves one main-loop turn, a server that is never
 * created, and a critical fault that suspends the manager. Platform::script gives reactions to
 * coming requests of a kind, which is how a test chooses when a read fails or which set ends the
 * run. The threaded tests set s_Exit from a second thread.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "ClockSetBack.h"
#include "DpStore.hxx"
#include "ManRoot.h"
#include "Manager.hxx"
#include "Platform.hxx"
#include "SelvaneFixture.h"

namespace {

class Startup : public SelvaneFixture {
 protected:
  void TearDown() override {
    // path_ stays empty in tests that never call loadServingOneTurn.
    if (!path_.empty()) std::remove(path_.c_str());
    SelvaneFixture::TearDown();
  }

  // What `run` printed, with the process id of the banner made constant.
  static std::string runPrinted(ManRoot& root) {
    const std::string out = printed([&] { root.run(); });
    // The pid differs on every run, so it is replaced before whole outputs are compared with
    // kBanner.
    return std::regex_replace(out, std::regex("PID: [0-9]+"), "PID: <pid>");
  }

  // The settings with an empty description file (told as such): the manager
  // starts serving, and its first alive-counter write, the set after the
  // write-back of the log options, stops it.
  void loadServingOneTurn(const DpReaction& writeBack) {
    // Of this process: copies of the suite run side by side.
    path_ = ::testing::TempDir() + "selvane_startup_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "." + std::to_string(getpid()) +
            ".cfg";
    // Creates or truncates the file and closes it at once, leaving an empty description file.
    std::ofstream{path_};
    std::string settings = settingsStore();
    const std::string configured = "\"/config/selvane.cfg\"";
    // replace throws std::out_of_range if the quoted default path is not found, since find then
    // returns npos.
    settings.replace(settings.find(configured), configured.size(), "\"" + path_ + "\"");
    loadStore(settings);
    // The first set, the write-back of the log options, gets writeBack. The second, the first
    // alive-counter write, sets s_Exit, so the loop ends after one turn.
    Platform::script(DpRequestKind::Set, writeBack);
    Platform::script(DpRequestKind::Set,
                     DpReaction::answer([](const DpRequest&, DpMsgAnswer&) { s_Exit = true; }));
  }

  const std::string& descriptionFile() const { return path_; }

 private:
  std::string path_;
};

using StartupThreads = Startup;

// With the connection held and s_Exit already set, run returns without printing, without calling
// the server library and without moving the virtual clock.
TEST_F(Startup, ExitWhileConnectingEndsAtOnce) {
  loadStore(settingsStore());
  Platform::holdConnection(true);
  s_Exit = true;
  ManRoot root(0, nullptr);
  EXPECT_EQ(runPrinted(root), "");
  EXPECT_TRUE(ZavoServerControls::calls().empty());
  EXPECT_EQ(PlatformClock::nowMs(), START_MS);
}

const char* const kBanner =
    "\n\n======== Config info ========\n"
    "    Application: Selvane\n"
    "        Project: \n"
    "           Path: \n"
    " PVSS data host: localhost  Data port:  4897\n"
    "PVSS event host: localhost  Event port: 4998\n"
    "            PID: <pid>\n"
    "=============================\n\n";

TEST_F(Startup, SettingsFailingAfterTheBannerWaitForTheRestartDeadline) {
  loadStore(settingsStore());
  // The first settings read arrives after 5000 ms and the next fails with error 7. The failure at
  // 21:23:35.045 plus the 59000 ms wait ends the run at 21:24:34.045.
  Platform::script(DpRequestKind::Get, DpReaction::deliver(5000));
  Platform::script(DpRequestKind::Get, DpReaction::error(7, "no such value"));
  ManRoot root(0, nullptr);
  EXPECT_EQ(runPrinted(root),
            std::string(kBanner) +
                "(ERRO at 2012.02.22 21:23:35.045) dpGet/Set error on "
                "Selvane1.Settings.man_NumPeriod:_original.._value - no such value\n"
                "(ERRO at 2012.02.22 21:23:35.045) dpeAnswer::dpeGetValue - dpGet/Set/Connect failure\n"
                "(INFO at 2012.02.22 21:23:35.045) Wait 59000 msec for proper automatic restart\n"
                "(INFO at 2012.02.22 21:24:34.045) The ZavoServer Manager has been terminated\n");
  EXPECT_EQ(ZavoServerControls::calls(), std::vector<std::string>{"zavolibsStop"});
}

TEST_F(Startup, ClockSetBackDoesNotStretchTheRestartWait) {
  loadStore(settingsStore());
  Platform::script(DpRequestKind::Get, DpReaction::deliver(5000));
  Platform::script(DpRequestKind::Get, DpReaction::error(7, "no such value"));
  // Bound to report from START_MS + 5000, the clock lets the wait grow to 64000 ms, yet the
  // platform clock ends at START_MS + 7000 + 64000.
  ClockSetBack::bindFrom(START_MS + 5000);
  ManRoot root(0, nullptr);
  const std::string out = runPrinted(root);
  EXPECT_NE(out.find(") Wait 64000 msec for proper automatic restart\n"), std::string::npos) << out;
  EXPECT_EQ(PlatformClock::nowMs(), START_MS + 7000 + 64000) << "the settings failed 7 s after the start";
}

TEST_F(Startup, RunOverTheDeadlineEndsWithoutWaiting) {
  loadServingOneTurn(DpReaction::deliver());
  // Twelve reads, each delivered after 6000 ms, push the start past the restart deadline, so the
  // run ends after one turn with no wait line.
  for (int read = 0; read < 12; ++read) Platform::script(DpRequestKind::Get, DpReaction::deliver(6000));
  // The library returns "-m 1"; its write-back reaches the log settings and sets
  // g_logShowStatistics to 1.
  ZavoServerControls::scriptArgs("-m 1");
  ManRoot root(0, nullptr);
  EXPECT_EQ(runPrinted(root),
            std::string(kBanner) +
                "(INFO at 2012.02.22 21:24:42.045) The ZavoServer Manager is being initialized\n"
                "(WARN at 2012.02.22 21:24:42.045) ManRoot::config - " +
                descriptionFile() +
                ": empty file, nothing is described\n"
                // after one turn of the main loop
                "(INFO at 2012.02.22 21:24:42.046) The ZavoServer Manager has been terminated\n");
  EXPECT_EQ(ZavoServerControls::calls(),
            (std::vector<std::string>{"zavolibsInit", "zavolibsGetArgs", "zavolibsStart", "zavolibsStop"}));
  EXPECT_EQ(g_logShowStatistics, 1) << "the written-back options reach the log settings";
}

TEST_F(Startup, FailedWriteBackIsLoggedAndTheStartGoesOn) {
  // The refused write-back is logged as an error right after the initializing line, and the mask
  // read from the settings stays.
  loadServingOneTurn(DpReaction::refuse());
  for (int read = 0; read < 12; ++read) Platform::script(DpRequestKind::Get, DpReaction::deliver(6000));
  ZavoServerControls::scriptArgs("-m 1");
  ManRoot root(0, nullptr);
  const std::string out = runPrinted(root);
  EXPECT_NE(out.find(") The ZavoServer Manager is being initialized\n(ERRO at "), std::string::npos) << out;
  EXPECT_EQ(ZavoServerControls::calls(),
            (std::vector<std::string>{"zavolibsInit", "zavolibsGetArgs", "zavolibsStart", "zavolibsStop"}));
  EXPECT_EQ(g_logShowStatistics, 0x10000) << "the mask read at start stays";
}

TEST_F(StartupThreads, ServerNeverCreatedWaitsForExit) {
  loadStore(settingsStore());
  // With creation held, zavolibsStart is never called. The helper thread waits for the first two
  // calls, zavolibsInit and zavolibsGetArgs, then sets s_Exit.
  ZavoServerControls::holdServerCreation(true);
  ManRoot root(0, nullptr);
  std::thread exitLater([] {
    while (ZavoServerControls::calls().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s_Exit = true;
  });
  const std::string out = runPrinted(root);
  exitLater.join();
  EXPECT_EQ(out.substr(0, std::string(kBanner).size()), kBanner);
  EXPECT_NE(out.find(") The ZavoServer Manager is being initialized\n"), std::string::npos) << out;
  EXPECT_NE(out.find(") The ZavoServer Manager has been terminated\n"), std::string::npos) << out;
  EXPECT_EQ(ZavoServerControls::calls(),
            (std::vector<std::string>{"zavolibsInit", "zavolibsGetArgs", "zavolibsStop"}));
  // theServer stays null because no server was created.
  EXPECT_EQ(theServer.load(), nullptr);
}

// A description file that cannot be read (here a directory) is a critical
// fault: the manager says so, does not serve, and keeps no alive counter
// while it is suspended, until it is stopped.
TEST_F(StartupThreads, CriticalFaultSuspendsWithoutAliveCounterUntilExit) {
  const std::string directory = ::testing::TempDir();
  std::string settings = settingsStore();
  const std::string configured = "\"/config/selvane.cfg\"";
  // The temporary directory given as man_ConfigPath cannot be read as a regular file, which the
  // manager treats as a critical fault.
  settings.replace(settings.find(configured), configured.size(), "\"" + directory + "\"");
  loadStore(settings);
  ManRoot root(0, nullptr);
  // A manager that ended by itself no longer moves the platform's time.
  std::atomic<bool> returned{false};
  std::thread exitLater([&root, &returned] {
    // A manager that does not suspend is stopped all the same, after a while.
    for (int waited = 0; waited < 5000 && !root.s_Suspend && !returned; ++waited) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Several alive-counter periods of platform time pass in the suspended state.
    const int64_t suspended = PlatformClock::nowMs();
    // 5000 ms of platform time spans several 1000 ms alive-counter periods, so a counter still
    // kept while suspended would have been written in this span.
    while (!returned && PlatformClock::nowMs() < suspended + 5000)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    s_Exit = true;
  });
  const std::string out = runPrinted(root);
  returned = true;
  exitLater.join();
  EXPECT_NE(out.find(") ManRoot::config - " + directory + " is not a regular file\n(INFO at "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find(") ZavoServer Manager has been suspended by a critical fault\n"), std::string::npos)
      << out;
  DpIdentifier aliveCounter;
  ASSERT_TRUE(Manager::getId("Selvane1.Settings.man_Num", aliveCounter));
  int aliveWrites = 0;
  // Counts every request of any kind that names the man_Num element; none may appear during the
  // run.
  for (const DpRequest& request : Platform::requests()) {
    for (const DpIdentifier& id : request.ids) aliveWrites += DpStore::sameElement(id, aliveCounter) ? 1 : 0;
  }
  EXPECT_EQ(aliveWrites, 0);
  // s_Suspend is off again once run has returned.
  EXPECT_FALSE(root.s_Suspend);
  EXPECT_EQ(ZavoServerControls::calls(),
            (std::vector<std::string>{"zavolibsInit", "zavolibsGetArgs", "zavolibsStop"}));
}

}  // namespace
