// The run from the connection to the orderly end or the suspension.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>
#include <ostream>

#include "ManGlobals.h"
#include "ManHooks.h"
#include "ManCommon.h"
#include "IntegerVar.hxx"
#include "ManEscape.h"
#include "ManLibrary.h"
#include "ManPlugin.h"
#include "MirelowFixture.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"

namespace {

// A configuration with one archive, Arch1, and one element. It is enough for a start-up to read
// the settings and the configuration, and the tests look up "Arch1" afterwards.
const char* const CONFIG = "[Arch1]\ndpe = Plant.temp\nname = temp\n";

// Reports whether `part` occurs anywhere in `text`. An empty `part` always matches, because find
// returns 0 for an empty string.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

using StartupTest = MirelowTest;

// Command 99, pending at start-up, ends a run before its gathering loop.
void stopAtStartUp() {
  // Callers write this before makeRoot, so the command is already waiting when run begins, and
  // manager.lastCommand() ends as 99.
  Platform::writeAsOtherManager("Mir.State.st_CommandIn", IntegerVar(99));
}

// A normal run is expected to write state 10000 and then 1090, and events 10001 and then 10002. It
// writes 5 periods and one total dpe for Arch1, from the configuration's one dpe line. The wait is
// the full 64000 ms, since no scripted reaction lets time pass after connecting.
TEST_F(StartupTest, ARunEndsWithTheRestartWaitState1090AndEvent10002) {
  writeConfig(CONFIG);
  stopAtStartUp();
  ManRoot& manager = makeRoot();
  ASSERT_FALSE(manager.bindingFailed());
  ASSERT_NE(manager.net(), nullptr);
  manager.run();
  const std::string log = takeLog();
  EXPECT_TRUE(contains(log, ") Wait 64000 msec for proper automatic restart\n")) << log;
  EXPECT_TRUE(contains(log, ") The manager has been finished\n")) << log;
  EXPECT_TRUE(contains(log, std::string(") The manager has been started with ") + PLUGIN + " library\n")) << log;
  EXPECT_EQ(writtenCodes("Mir.State.st_StateOut"), (std::vector<int32_t>{10000, 1090}));
  EXPECT_EQ(writtenCodes("Mir.State.ev_MessageOut"), (std::vector<int32_t>{10001, 10002}));
  EXPECT_EQ(writtenCodes("Mir.Settings.man_NumPeriod"), (std::vector<int32_t>{5}));
  EXPECT_EQ(writtenCodes("MirArch1.Settings.arch_TotalDpe"), (std::vector<int32_t>{1}));
  EXPECT_EQ(manager.lastCommand(), 99);
}

// When the library path cannot be bound, bindingFailed is set and net() stays null, but s_Exit
// stays false until run. The run still reads the settings and the configuration, logs an error
// naming the file, sets s_Exit and logs the restart wait. Only event 10002 is written, never
// 10001.
TEST_F(StartupTest, ABindingFailureRunsTheStartUpAndEndsInOrder) {
  writeConfig(CONFIG);
  ManRoot& manager = makeRoot("/nonexistent/libNothing");
  EXPECT_TRUE(manager.bindingFailed());
  EXPECT_EQ(manager.net(), nullptr);
  EXPECT_FALSE(s_Exit) << "the failure has its own flag";
  manager.run();
  const std::string log = takeLog();
  EXPECT_TRUE(contains(log, "(ERRO at ")) << log;
  EXPECT_TRUE(contains(log, ") " + ManLibrary::fileName("/nonexistent/libNothing") + ": ")) << log;
  EXPECT_TRUE(contains(log, ") Wait 64000 msec for proper automatic restart\n")) << log;
  EXPECT_TRUE(s_Exit);
  EXPECT_NE(manager.archive("Arch1"), nullptr) << "the settings and the configuration were read";
  EXPECT_EQ(writtenCodes("Mir.State.ev_MessageOut"), (std::vector<int32_t>{10002}));
}

// The scripted Get reaction delivers 10000, the ten seconds of the test's name, so the wait
// shrinks to 64000 − 10000 = 54000 ms.
TEST_F(StartupTest, ARunEndingTenSecondsAfterConnectingWaits54000Ms) {
  writeConfig(CONFIG);
  stopAtStartUp();
  ManRoot& manager = makeRoot();
  Platform::script(DpRequestKind::Get, DpReaction::deliver(10000));
  manager.run();
  EXPECT_TRUE(contains(takeLog(), ") Wait 54000 msec for proper automatic restart\n"));
}

// The wall clock is stepped back one hour during the start-up.
TEST_F(StartupTest, AClockSetBackDuringTheRunDoesNotStretchTheRestartWait) {
  writeConfig(CONFIG);
  stopAtStartUp();
  ManRoot& manager = makeRoot();
  Platform::script(DpRequestKind::Get, DpReaction::deliver(10000));
  stepWallClock(-3600000, PlatformClock::nowMs() + 5000);
  manager.run();
  const std::string log = takeLog();
  const size_t at = log.find(") Wait ");
  ASSERT_NE(at, std::string::npos) << log;
  // Adding 7 skips ") Wait " (7 characters), so stoll reads the number that stands before " msec".
  const int64_t wait = std::stoll(log.substr(at + 7));
  // The start-up's 10 s may be lost to the step, never added to.
  EXPECT_GE(wait, 54000);
  // If the one-hour step had been counted as elapsed time, the wait would fall far outside this
  // 54000 to 64000 range.
  EXPECT_LE(wait, 64000);
}

// s_Exit is set while the connection is held, so run returns without a restart wait or a finish
// line and sends no datapoint requests.
TEST_F(StartupTest, AnExitWhileConnectingEndsAtOnce) {
  ManRoot& manager = makeRoot();
  Platform::holdConnection(true);
  s_Exit = true;
  manager.run();
  const std::string log = takeLog();
  EXPECT_FALSE(contains(log, "Wait ")) << log;
  EXPECT_FALSE(contains(log, "finished")) << log;
  EXPECT_TRUE(Platform::requests().empty());
}

// After the original port list is dropped, a one-entry list [1001] is loaded. Both lists are then
// reported wrong in one warning. remoteHosts stays empty, and the store's single host "single"
// with port 999 is taken instead.
TEST_F(StartupTest, WrongHostListsAreAWarningAndTheSingleHostIsTaken) {
  writeConfig(CONFIG);
  reloadStoreWithout({"tcp_RemotePortList"});
  Platform::store().loadText("element Mir.Settings.tcp_RemotePortList DYNINT = [1001]\n", "extra");
  stopAtStartUp();
  ManRoot& manager = makeRoot();
  manager.run();
  const std::string log = takeLog();
  EXPECT_TRUE(contains(log, "(WARN at ")) << log;
  EXPECT_TRUE(contains(log, ") Settings.tcp_RemoteHostList:_original.._value, "
                            "Settings.tcp_RemotePortList:_original.._value are wrong\n"))
      << log;
  EXPECT_EQ(manager.tcp_RemoteHost, "single");
  EXPECT_EQ(manager.tcp_RemotePort, 999);
  EXPECT_TRUE(manager.remoteHosts().empty());
  EXPECT_TRUE(contains(log, "The manager has been finished"));
}

// The single host's port is checked as the lists' are: one outside 1 to 65535 is refused
// with a warning, and the plug-in is given no port, never one taken modulo 65536.
TEST_F(StartupTest, TheSingleHostsPortIsCheckedAsTheListsPortsAre) {
  struct Case {
    int32_t port;
    int32_t given;  // the port handed to the plug-in
    bool warned;
  };
  // Taken modulo 65536, 125869 would become 60333, which looks like a valid port, and 65536 would
  // become 0. So these cases show that the value is refused, not wrapped. The values 1 and 65535
  // are the bounds that are kept.
  const Case cases[] = {
      {125869, 0, true}, {70000, 0, true}, {65536, 0, true}, {0, 0, true},
      {-1, 0, true},     {1, 1, false},    {65535, 65535, false},
  };
  writeConfig(CONFIG);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.port);
    reloadStoreWithout({"tcp_RemotePortList", "Mir.Settings.tcp_RemotePort "});
    Platform::store().loadText("element Mir.Settings.tcp_RemotePortList DYNINT = []\n"
                               "element Mir.Settings.tcp_RemotePort INT = " +
                                   std::to_string(c.port) + "\n",
                               "extra");
    ManRoot& manager = makeRoot();
    // connect and startUp are called directly instead of run, so the case stops once start-up
    // returns Ready and the fields can be checked.
    ASSERT_TRUE(manager.connect());
    EXPECT_EQ(manager.startUp(), ManRoot::Start::Ready);
    const std::string log = takeLog();
    const std::string warning = ") Mir Settings.tcp_RemotePort: " + std::to_string(c.port) +
                                " is no port and is refused; no file is sent until a command 10 or 20 "
                                "reads a usable one\n";
    EXPECT_EQ(contains(log, warning), c.warned) << log;
    // The empty port list is itself wrong, so "are wrong" appears in every case, whether the
    // single port warned or not.
    EXPECT_TRUE(contains(log, "are wrong\n")) << log;
    EXPECT_EQ(manager.tcp_RemoteHost, "single");
    EXPECT_EQ(manager.tcp_RemotePort, c.given);
    // The manager and the platform are cleared so that the next case's makeRoot and reloaded store
    // start fresh.
    root.reset();
    Platform::reset();
    // The failures above went into the captured log.
    if (HasFailure()) std::fprintf(stderr, "%s", takeLog().c_str());
  }
}

// When tcp_MaxSendTime is left out of the store, a doesn't-exist warning is logged and 30000 ms is
// kept. The run still finishes normally.
TEST_F(StartupTest, AMissingMaxSendTimeIsAWarningAndKeeps30000Ms) {
  writeConfig(CONFIG);
  reloadStoreWithout({"tcp_MaxSendTime"});
  stopAtStartUp();
  ManRoot& manager = makeRoot();
  manager.run();
  const std::string log = takeLog();
  EXPECT_TRUE(contains(log, ") Mir.Settings.tcp_MaxSendTime:_original.._value doesn't exist\n")) << log;
  EXPECT_EQ(manager.tcp_MaxSendTime, 30000);
  EXPECT_TRUE(contains(log, "The manager has been finished"));
}

// Without -db the manager has no elements of its own: its one line says so, and no element
// of another datapoint that the bare element names would reach is read or written.
TEST_F(StartupTest, WithoutTheDbOptionItsOneLineIsAllThatIsSaid) {
  writeConfig(CONFIG);
  // An empty g_rootManDpe is the case where the -db option is missing.
  g_rootManDpe = "";
  // The second pass adds elements named exactly like the manager's bare element names. They sit in
  // the store but must never be requested.
  for (const bool another : {false, true}) {
    SCOPED_TRACE(another);
    if (another) {
      Platform::store().loadText("element State.ev_MessageOut INT = 0\n"
                                 "element State.st_StateOut INT = 0\n"
                                 "element State.st_CommandIn INT = 0\n",
                                 "another's");
    }
    Platform::clearRequests();
    ManRoot& manager = makeRoot();
    s_Hold = true;
    manager.run();
    std::vector<std::string> lines;
    std::istringstream log(takeLog());
    for (std::string line; std::getline(log, line);) {
      // Both prefixes are 9 characters long. The kept text starts after the first ") ", which
      // closes the time.
      if (line.compare(0, 9, "(WARN at ") == 0 || line.compare(0, 9, "(ERRO at ") == 0) {
        lines.push_back(line.substr(line.find(") ") + 2));
      }
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"No manager datapoint: the option -db is missing",
                                               "Archive Manager has been suspended by a critical fault"}));
    // 1200 is the state that the suspension tests wait for.
    EXPECT_EQ(manager.state(), 1200);
    // A Get or a Set would mean that some element was read or written. Other request kinds are
    // allowed.
    for (const DpRequest& request : Platform::requests()) {
      EXPECT_TRUE(request.kind != DpRequestKind::Get && request.kind != DpRequestKind::Set)
          << static_cast<int>(request.kind);
    }
    // The failures above went into the captured log.
    if (HasFailure()) std::fprintf(stderr, "%s", takeLog().c_str());
  }
}

// The suspension is left at once: the hold flag is set beforehand.
struct SuspendCase {
  const char* name;
  const char* storeWithout;  // a line left out of the store
  // When false, no mirelow.cfg is written, which gives the NoConfigFile case.
  bool writeConfigFile;
  // The event expected before 10003. It is checked only when nothing was dropped from the store
  // and -db is "Mir".
  int32_t event;
  const char* text;            // "<project>" stands for the project directory
  const char* manDpe = "Mir";  // -db
};

// Shown by its name in test listings.
std::ostream& operator<<(std::ostream& out, const SuspendCase& c) {
  // Lets gtest print a case by its name instead of by its bytes.
  return out << c.name;
}

class SuspendTest : public MirelowTest, public ::testing::WithParamInterface<SuspendCase> {};

// For every failure, the case text and the suspension line must be logged, with no restart wait or
// finish line, and the run must end in state 1200.
TEST_P(SuspendTest, AStartUpFailureSuspendsWithoutTheRestartWait) {
  const SuspendCase& c = GetParam();
  if (c.writeConfigFile) writeConfig(CONFIG);
  if (c.storeWithout != nullptr) reloadStoreWithout({c.storeWithout});
  g_rootManDpe = c.manDpe;
  ManRoot& manager = makeRoot();
  s_Hold = true;
  manager.run();
  const std::string log = takeLog();
  std::string text = c.text;
  const size_t project = text.find("<project>");
  // The placeholder is swapped for the fixture's directory so the expected path matches the logged
  // one.
  if (project != std::string::npos) text.replace(project, std::strlen("<project>"), directory);
  EXPECT_TRUE(contains(log, text)) << log;
  EXPECT_TRUE(contains(log, ") Archive Manager has been suspended by a critical fault\n")) << log;
  EXPECT_FALSE(contains(log, "Wait ")) << log;
  EXPECT_FALSE(contains(log, "finished")) << log;
  EXPECT_EQ(manager.state(), 1200);
  // The event codes are checked only here, because the other cases remove the element or have no
  // manager datapoint to write to.
  if (c.storeWithout == nullptr && g_rootManDpe == "Mir") {
    EXPECT_EQ(writtenCodes("Mir.State.ev_MessageOut"), (std::vector<int32_t>{c.event, 10003}));
  }
}

// The lambda names each instance after SuspendCase::name, for example
// Failures/SuspendTest.AStartUpFailureSuspendsWithoutTheRestartWait/NoConfigFile.
INSTANTIATE_TEST_SUITE_P(
    Failures, SuspendTest,
    ::testing::Values(SuspendCase{"SettingMissing", "man_ArchList", true, 10212,
                                  ") Mir.Settings.man_ArchList:_original.._value"},
                      SuspendCase{"NoManagerDatapoint", "Mir.", true, 10212, ") Mir doesn't exist\n"},
                      SuspendCase{"NoDbOption", nullptr, true, 10212,
                                  ") No manager datapoint: the option -db is missing\n", ""},
                      SuspendCase{"NoConfigFile", nullptr, false, 10210,
                                  ") ManRoot::config - error parsing config file <project>/mirelow.cfg: file "
                                  "doesn't exist\n"}),
    [](const ::testing::TestParamInfo<SuspendCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(PluginTest, BindingFailuresNameTheFileOrTheFirstMissingFactory) {
  struct Case {
    const char* name;
    std::string text;  // the start of the failure's text
  };
  // A name from the command line is outside text: escaped for the log.
  const char* const odd = "/nonexistent/lib\x1B[31m\nNothing\xC3\xA9";
  const Case cases[] = {
      {"/nonexistent/libNothing", ManLibrary::fileName("/nonexistent/libNothing") + ": "},
      {odd, ManEscape::forLog(ManLibrary::fileName(odd).c_str()).str() + ": "},
      // The interface library exports no factory.
      {YUND_PLUGIN_DIR "/libyundlib", std::string(yundlib::NET_FACTORY) + ": "},
  };
  for (const Case& c : cases) {
    try {
      // Binding must throw ManException. If a constructor returns, the case fails.
      ManPlugin plugin(c.name);
      ADD_FAILURE() << c.name << " bound";
    } catch (const ManException& ex) {
      // Only the start is compared, because the system's message after ": " differs from one
      // platform to another.
      EXPECT_EQ(std::string(ex.mess()).substr(0, c.text.size()), c.text) << ex.mess();
      // Only the line break the system's message ends with (Windows puts one there) stays.
      std::string text = ex.mess();
      while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
      // Once the trailing line breaks are removed, the message must equal its own forLog form, so
      // nothing in it is left to be escaped.
      EXPECT_EQ(ManEscape::forLog(text.c_str()).str(), text);
    }
  }
  // The configured plug-in binds and yields all three factories non-null.
  const ManPlugin plugin(PLUGIN);
  EXPECT_NE(plugin.net(), nullptr);
  EXPECT_NE(plugin.data(), nullptr);
  EXPECT_NE(plugin.metadata(), nullptr);
}

}  // namespace
