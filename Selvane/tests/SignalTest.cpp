/*
 * Checks how ManRoot::signalHandler treats each routed signal: one INFO line, s_Exit set, and a
 * call to the end function installed by setSignalEnd, which here only records the signal and
 * whether it is to be raised again. Death tests run the real end in a child process. A last test
 * starts ManRsrc::init on a FIFO that has no writer and shows that the start is not held.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "ManRoot.h"
#include "ManRsrc.h"
#include "SelvaneFixture.h"

namespace {

// Filled by recordEnd; called tells a handler that reached the end function apart from one that
// did not.
struct EndCall {
  int sig = 0;
  bool reraise = false;
  bool called = false;
};
EndCall g_end;

void recordEnd(int sig, bool reraise) {
  g_end = EndCall{sig, reraise, true};
}

class SignalTest : public SelvaneFixture {
 protected:
  void SetUp() override {
    SelvaneFixture::SetUp();
    g_end = EndCall{};
    // Installed after the base SetUp, so no real process end runs in these tests; TearDown clears
    // it with nullptr before the base teardown.
    ManRoot::setSignalEnd(&recordEnd);
  }
  void TearDown() override {
    ManRoot::setSignalEnd(nullptr);
    SelvaneFixture::TearDown();
  }
};

struct SignalCase {
  int sig;
  const char* line;
  bool reraise;
};

TEST_F(SignalTest, RoutedSignalsLogSetExitAndEndTheProcess) {
  // INT, TERM and CHLD are reported as "being terminated" and the rest as "has been terminated".
  // Only ILL, FPE and SEGV ask for the signal to be raised again; ABRT does not.
  const std::vector<SignalCase> cases = {
      {SIGINT, "The ZavoServer Manager is being terminated by SIGINT", false},
      {SIGTERM, "The ZavoServer Manager is being terminated by SIGTERM", false},
      {SIGCHLD, "The ZavoServer Manager is being terminated by SIGCHLD", false},
      {SIGABRT, "The ZavoServer Manager has been terminated by SIGABRT", false},
      {SIGILL, "The ZavoServer Manager has been terminated by SIGILL", true},
      {SIGFPE, "The ZavoServer Manager has been terminated by SIGFPE", true},
      {SIGSEGV, "The ZavoServer Manager has been terminated by SIGSEGV", true},
  };
  ManRoot root(0, nullptr);
  for (const SignalCase& c : cases) {
    s_Exit = false;
    g_end = EndCall{};
    // With statistics off, each case prints exactly one line; the last check sets bit 0 to get the
    // caller's pid line as well.
    g_logShowStatistics = 0;
    const std::string out = printed([&] { root.signalHandler(c.sig); });
    EXPECT_EQ(out, std::string("(INFO at 2012.02.22 21:23:28.045) ") + c.line + "\n");
    EXPECT_TRUE(s_Exit) << c.line;
    EXPECT_TRUE(g_end.called) << c.line;
    EXPECT_EQ(g_end.sig, c.sig);
    EXPECT_EQ(g_end.reraise, c.reraise) << c.line;
  }
  s_Exit = false;
  g_logShowStatistics = 0x1;
  const std::string out = printed([&] { root.signalHandler(SIGTERM); });
  // The pid line must begin right after the termination line, at an offset equal to that line's
  // length.
  EXPECT_EQ(out.find("(INFO at 2012.02.22 21:23:28.045) Calling process: pid="),
            std::string("(INFO at 2012.02.22 21:23:28.045) The ZavoServer Manager is being terminated by SIGTERM\n")
                .size());
}

TEST_F(SignalTest, UnknownSignalGoesToThePlatformWithoutExit) {
  ManRoot root(0, nullptr);
  const std::string out = printed([&] { root.signalHandler(SIGUSR1); });
  EXPECT_EQ(out, "(INFO at 2012.02.22 21:23:28.045) The ZavoServer Manager has got an unknown signal\n");
  EXPECT_FALSE(s_Exit);
  EXPECT_FALSE(g_end.called);
}

TEST(SignalEnd, FaultSignalEndsTheProcessByTheSignalAndTerminationAborts) {
  // In a child process, SIGSEGV through Manager::sigHdl ends the process by that same signal,
  // while SIGTERM ends it by SIGABRT.
  EXPECT_EXIT(
      {
        std::signal(SIGSEGV, Manager::sigHdl);
        ManRoot root(0, nullptr);
        std::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EXIT(
      {
        std::signal(SIGTERM, Manager::sigHdl);
        ManRoot root(0, nullptr);
        std::raise(SIGTERM);
      },
      ::testing::KilledBySignal(SIGABRT), "");
}

// Starts the platform's side of a start with `path` as its configuration file and
// ends the process normally; a start still held after 10 s ends it by the alarm.
void startWithConfiguration(std::string path) {
  // SIGALRM's default action kills the child, so a start held past 10 s fails the exit-code check
  // instead of hanging the suite.
  alarm(10);
  char arg0[] = "Selvane";
  char config[] = "-config";
  char* argv[] = {arg0, config, path.data(), nullptr};
  // Three arguments are counted; argv[3] is the null terminator.
  int argc = 3;
  ManRsrc::init(argc, argv);
  // _exit ends the death-test child without running atexit handlers or static destructors.
  _exit(0);
}

// The platform's configuration file is read before the manager object exists, where
// nothing could end a start held by a FIFO without a writer: it is refused instead.
TEST(PlatformConfiguration, AFifoWithoutWriterDoesNotHoldTheStart) {
  const std::string fifo = ::testing::TempDir() + "selvane_config_fifo_" + std::to_string(getpid());
  // mkfifo fails if the path already exists; the pid in the name keeps parallel copies of the
  // suite apart.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EXIT(startWithConfiguration(fifo), ::testing::ExitedWithCode(0), "");
  std::remove(fifo.c_str());
}

}  // namespace
