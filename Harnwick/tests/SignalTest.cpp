/*
 * For each routed termination signal, a fresh qelDrvManager inside a runChild body calls
 * signalHandler. The test checks that the child was killed by SIGABRT, printed the termination
 * line for that signal exactly once, and never got past the handler.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "qelDrvManager.h"

namespace {

struct TerminationCase {
  int sig;
  const char* name;
};

// Each routed signal names itself once and ends the process through abort(),
// also when the routed signal is SIGABRT itself.
TEST(DriverSignals, EachTerminationSignalNamesItselfAndAborts) {
  const std::vector<TerminationCase> cases = {
      {SIGINT, "SIGINT"}, {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"},
      {SIGFPE, "SIGFPE"}, {SIGSEGV, "SIGSEGV"}, {SIGTERM, "SIGTERM"},
  };
  for (const TerminationCase& c : cases) {
    const ChildResult child = runChild([&] {
      qelDrvManager manager;
      std::signal(SIGABRT, Manager::sigHdl);
      manager.signalHandler(c.sig);
      std::printf("handler returned\n");
    });
    EXPECT_TRUE(child.killedBy(SIGABRT)) << c.name << "\n" << child.output;
    const std::string line = std::string(") The ZavoClient driver is being terminated by ") + c.name + "\n";
    const size_t at = child.find(line);
    EXPECT_NE(at, std::string::npos) << c.name << "\n" << child.output;
    // The search resumes after the matched line, so a second termination line fails the case, for
    // example one printed when the handler's own abort reaches sigHdl.
    EXPECT_EQ(child.find("terminated by", at + line.size()), std::string::npos) << c.name << "\n" << child.output;
    EXPECT_FALSE(child.has("handler returned")) << c.name;
  }
}

}  // namespace
