#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>

#include "LogTestSupport.h"

namespace Zavo {
namespace Log {
namespace {

using Testing::RecordingAppender;

// A thread that still logs while the program ends, through a synchronous and a registered
// asynchronous appender; the sanitizers turn any touch of freed memory into a failed exit.
[[noreturn]] void exitWhileAThreadLogs() {
  Logger& logger = LoggerFactory::getLogger("lifetime", "Late.cpp");
  logger.setLevel(Level::LL_TRACE);
  auto* queued = new RecordingAppender("queued", false);
  logger.addAppender(queued);
  logger.addAppender(new RecordingAppender("direct", true));
  AsynchronousDispatcher::addAsyncAppender(queued);
  std::atomic<bool> started{false};
  std::thread([&logger, &started] {
    for (;;) {
      logger.debug("late", __LINE__, __FILE__);
      started = true;
    }
  }).detach();
  while (!started) std::this_thread::yield();
  std::exit(0);
}

TEST(LoggerLifetimeThreads, LoggingGoesOnSafelyWhileTheProgramEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWhileAThreadLogs(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Log
}  // namespace Zavo
