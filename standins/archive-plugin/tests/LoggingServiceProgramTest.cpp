// YundLoggingService run as a user starts it: the port it is given, or any free one for 0,
// and nothing else.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <regex>
#include <string>

#include "RunningProgram.h"

namespace {

// Real time for a program's start and end; generous for sanitizer builds.
constexpr int kStartMs = 10000;
constexpr int kEndMs = 10000;

bool exitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// The port is decimal digits and nothing else, 0 ... 65535: anything else is told as written,
// with the usage, and nothing listens (" 0" and "+0" would listen on a free port).
class LoggingServicePortRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(LoggingServicePortRefused, TellsItAsWrittenWithTheUsageAndEndsWithStatus2) {
  RunningProgram service({LOGGING_SERVICE_PROGRAM, GetParam()}, "/");
  EXPECT_TRUE(exitedWith(service.awaitEnd(kEndMs), 2)) << service.output();
  EXPECT_EQ(service.output(), "YundLoggingService: \"" + std::string(GetParam()) +
                                  "\" is no port (0 to 65535)\n" + "usage: " + LOGGING_SERVICE_PROGRAM +
                                  " <port> [word...]\n");
}

INSTANTIATE_TEST_SUITE_P(NotAPort, LoggingServicePortRefused,
                         ::testing::Values("abc", "", "70000", "65536", "-1", "14860x", " 0", "+0", "0 ",
                                           "\t0", "0x0", "99999999999999999999999"));

TEST(LoggingServiceProgram, ListensOnAFreePortForPort0AndEndsOnSigterm) {
  RunningProgram service({LOGGING_SERVICE_PROGRAM, "0"}, "/");
  const std::regex listening("logging service on 127\\.0\\.0\\.1:([0-9]+)\n");
  std::smatch found;
  ASSERT_TRUE(service.awaitOutput(
      [&](const std::string& out) { return std::regex_search(out, found, listening); }, kStartMs))
      << service.output();
  EXPECT_NE(found[1], "0");

  service.signal(SIGTERM);
  EXPECT_TRUE(exitedWith(service.awaitEnd(kEndMs), 0)) << service.output();
}

}  // namespace
