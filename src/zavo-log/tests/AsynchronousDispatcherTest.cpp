/*
 * Exercises the process-wide asynchronous dispatcher through its public calls: the drop-oldest
 * bound, configuration errors, how the consumer is woken, final delivery on destroy, fan-out to
 * appenders, fault isolation, ordering under many producers, and exit from the consumer thread.
 * Tests without a running consumer queue messages before any appender is registered. The threaded
 * ones register appenders and mostly set an hour-long waiting period, so only the queue's fill
 * level or destroy can trigger a delivery. The exit cases run in child processes.
 */
#include "AsynchronousDispatcher.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <stdexcept>
#include <thread>

#include "LogException.h"
#include "LogTestSupport.h"

namespace Zavo {
namespace Log {
namespace {

using Testing::Journal;
using Testing::makeProperties;
using Testing::RecordingAppender;
using Util::TimeUtils::Time;

std::unique_ptr<const LogMessage> message(const std::string& text, const std::string& logger = "queue") {
  // Same time and level for every message, so tests tell them apart by text alone.
  return std::make_unique<const LogMessage>(logger, Time(1), Level::LL_ERROR, text, 0, "");
}

void queueNumbered(int from, int to) {
  for (int i = from; i < to; ++i) AsynchronousDispatcher::addLogMessage(message(std::to_string(i)));
}

// A consumer that would otherwise sleep for an hour between deliveries.
void configureLongPeriod(const std::string& maxQueueSize = "1024") {
  AsynchronousDispatcher::configure(makeProperties({
      std::string(AsynchronousDispatcher::WAITING_PERIOD_OPTION) + " = 3600",
      std::string(AsynchronousDispatcher::MAX_QUEUE_SIZE_OPTION) + " = " + maxQueueSize,
  }));
}

// Suite without a running consumer.
class AsynchronousDispatcherTest : public Testing::LogTest {};

TEST_F(AsynchronousDispatcherTest, BurstKeepsTheNewestMessagesWithOneDiscardLine) {
  ::testing::internal::CaptureStderr();
  // With the default bound 1024 the queue holds at most 1023, so the 1024th message pushes out
  // message 0, and exactly one line is reported.
  queueNumbered(0, 1024);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ("Message queue size reached. Discarding oldest log message: " + message("0")->toString() + "\n",
            report);

  RecordingAppender& appender = makeAppender("rec", false);
  // Registering starts the consumer; destroy performs the final delivery and joins, so the checks
  // need no waiting.
  AsynchronousDispatcher::addAsyncAppender(&appender);
  AsynchronousDispatcher::destroy();
  const std::vector<std::string> texts = appender.texts();
  ASSERT_EQ(1023u, texts.size());
  // Messages 1 through 1023 remain, in their order.
  EXPECT_EQ("1", texts.front());
  EXPECT_EQ("1023", texts.back());
}

TEST_F(AsynchronousDispatcherTest, BoundBelowTwoDiscardsEveryMessage) {
  for (const char* bound : {"0", "1"}) {
    SCOPED_TRACE(bound);
    AsynchronousDispatcher::configure(
        makeProperties({std::string(AsynchronousDispatcher::MAX_QUEUE_SIZE_OPTION) + " = " + bound}));
    ::testing::internal::CaptureStderr();
    // A bound of 0 or 1 keeps no message, so each of the two is discarded on arrival and reported
    // itself.
    queueNumbered(0, 2);
    EXPECT_EQ("Message queue size reached. Discarding oldest log message: " + message("0")->toString() +
                  "\nMessage queue size reached. Discarding oldest log message: " + message("1")->toString() +
                  "\n",
              ::testing::internal::GetCapturedStderr());
  }
}

struct ConfigureCase {
  std::vector<std::string> lines;
  const char* report;
  int boundSeen;  // queue length at which the first discard line appears
};

TEST_F(AsynchronousDispatcherTest, ConfigureReportsBadNumbersAndKeepsTheOldValue) {
  const std::string bound = std::string(AsynchronousDispatcher::MAX_QUEUE_SIZE_OPTION) + " = ";
  const std::string period = std::string(AsynchronousDispatcher::WAITING_PERIOD_OPTION) + " = ";
  // In the first case the bad period is reported, yet the valid bound 10 of the same call still
  // applies. Each bad value leaves the default 1024 in force.
  const ConfigureCase cases[] = {
      {{period + "abc", bound + "10"},
       "AsynchronousDispatcher::configure exception: Can't convert abc to integer\n",
       10},
      {{bound + "ten"}, "AsynchronousDispatcher::configure exception: Can't convert ten to integer\n", 1024},
      {{bound + "-1"},
       "AsynchronousDispatcher::configure exception: Negative value -1 of "
       "zavo.log.AsynchronousDispatcher.maxQueueSize\n",
       1024},
      {{period + "-2"},
       "AsynchronousDispatcher::configure exception: Negative value -2 of "
       "zavo.log.AsynchronousDispatcher.waitingPeriod\n",
       1024},
  };
  for (const ConfigureCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lines));
    // Reset per case, so each bad value is measured against the default bound rather than one set
    // by an earlier case.
    AsynchronousDispatcher::reset();
    const Util::Properties properties = makeProperties(c.lines);
    ::testing::internal::CaptureStderr();
    AsynchronousDispatcher::configure(properties);
    // boundSeen - 1 messages fill the queue exactly without a discard; the next one below must be
    // reported.
    queueNumbered(0, c.boundSeen - 1);
    EXPECT_EQ(c.report, ::testing::internal::GetCapturedStderr());
    ::testing::internal::CaptureStderr();
    queueNumbered(0, 1);
    EXPECT_NE("", ::testing::internal::GetCapturedStderr());
  }
}

// Suite with a running consumer thread.
class AsynchronousDispatcherThreads : public Testing::LogTest {};

TEST_F(AsynchronousDispatcherThreads, HalfFullQueueWakesTheConsumerBeforeItsPeriod) {
  configureLongPeriod();
  RecordingAppender& appender = makeAppender("rec", false);
  AsynchronousDispatcher::addAsyncAppender(&appender);
  // 511 messages stay below half of 1024, so the consumer, waiting an hour, delivers nothing.
  queueNumbered(0, 511);
  // The pause gives a consumer woken too early time to deliver, which the next check would catch.
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(appender.messages().empty());
  // The 512th message reaches half the bound and wakes the consumer at once.
  queueNumbered(511, 512);
  EXPECT_TRUE(appender.waitFor(512));
}

// Holds the consumer inside its first delivery until released.
class BlockingAppender : public RecordingAppender {
 public:
  BlockingAppender() : RecordingAppender("blocking", false) {}
  std::future<void> delivering() { return delivering_.get_future(); }
  void release() { released_.set_value(); }

 protected:
  void doOutput(const LogMessage& message) override {
    if (first_) {
      first_ = false;
      // Tells the test the consumer is inside a delivery, then holds it there until release().
      delivering_.set_value();
      released_.get_future().wait();
    }
    RecordingAppender::doOutput(message);
  }

 private:
  bool first_ = true;  // the consumer thread's own
  std::promise<void> delivering_;
  std::promise<void> released_;
};

TEST_F(AsynchronousDispatcherThreads, HalfFullQueueDuringADeliveryWakesTheConsumerForTheNext) {
  configureLongPeriod();
  BlockingAppender& appender = makeAppender<BlockingAppender>();
  std::future<void> delivering = appender.delivering();
  AsynchronousDispatcher::addAsyncAppender(&appender);
  // 512 messages wake the consumer, which takes that batch and blocks on the first message.
  queueNumbered(0, 512);
  delivering.wait();
  // While it is blocked, 512 more reach half the bound again. This wakeup has to be kept for after
  // the current delivery, or these messages would wait an hour.
  queueNumbered(512, 1024);
  appender.release();
  EXPECT_TRUE(appender.waitFor(1024));
}

TEST_F(AsynchronousDispatcherThreads, DestroyDeliversWhatIsQueuedAndJoins) {
  configureLongPeriod();
  RecordingAppender& appender = makeAppender("rec", false);
  AsynchronousDispatcher::addAsyncAppender(&appender);
  queueNumbered(0, 3);
  // destroy delivers the three and joins. With no consumer running, message 3 is not delivered by
  // the second destroy.
  AsynchronousDispatcher::destroy();
  EXPECT_EQ((std::vector<std::string>{"0", "1", "2"}), appender.texts());
  queueNumbered(3, 4);
  AsynchronousDispatcher::destroy();
  EXPECT_EQ(3u, appender.texts().size());
}

TEST_F(AsynchronousDispatcherThreads, ZeroPeriodDeliversEachMessageWithoutWaiting) {
  AsynchronousDispatcher::configure(
      makeProperties({std::string(AsynchronousDispatcher::WAITING_PERIOD_OPTION) + " = 0"}));
  RecordingAppender& appender = makeAppender("rec", false);
  AsynchronousDispatcher::addAsyncAppender(&appender);
  for (int i = 1; i <= 3; ++i) {
    // Each message arrives alone, far below half the bound, so only the zero period can cause its
    // delivery.
    queueNumbered(i, i + 1);
    EXPECT_TRUE(appender.waitFor(i));
  }
}

TEST_F(AsynchronousDispatcherThreads, EachAppenderGetsTheWholeBatchThroughItsOwnFilter) {
  configureLongPeriod();
  Journal journal;
  RecordingAppender& kiv =
      makeAppender("A", false, std::vector<std::string>{"zavo.kiv"}, Level::LL_TRACE, &journal);
  RecordingAppender& all = makeAppender("B", false, std::vector<std::string>{}, Level::LL_TRACE, &journal);
  AsynchronousDispatcher::addAsyncAppender(&kiv);
  AsynchronousDispatcher::addAsyncAppender(&all);
  // A sits only on the kiv logger and B only on app.main, yet B also receives the kiv messages.
  // The whole batch goes to each registered asynchronous appender, and only A's filter narrows it.
  // The expected order shows A finishes the batch before B starts.
  LoggerFactory::getLogger("zavo.kiv.exception.kivException.cpp").addAppender(&kiv);
  LoggerFactory::getLogger("app.main").addAppender(&all);
  LoggerFactory::getLogger("app.main").error("main", 0, "");
  LoggerFactory::getLogger("zavo.kiv.exception.kivException.cpp").error("kiv", 0, "");
  LoggerFactory::getLogger("zavo.kiv.exception.kivException.cpp").error("kiv2", 0, "");
  AsynchronousDispatcher::destroy();
  EXPECT_EQ((std::vector<std::string>{"A:kiv", "A:kiv2", "B:main", "B:kiv", "B:kiv2"}), journal.entries());
}

TEST_F(AsynchronousDispatcherThreads, RemovingTheLastAppenderStopsTheConsumerAndDropsTheQueue) {
  configureLongPeriod();
  RecordingAppender& appender = makeAppender("rec", false);
  AsynchronousDispatcher::addAsyncAppender(&appender);
  // Registered twice; the one removal below drops both entries and so stops the consumer.
  AsynchronousDispatcher::addAsyncAppender(&appender);
  queueNumbered(0, 2);
  ::testing::internal::CaptureStderr();
  AsynchronousDispatcher::removeAsyncAppender(&appender);
  // The two queued messages are dropped silently: nothing reported, nothing delivered.
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  EXPECT_TRUE(appender.messages().empty());

  // Re-adding starts a fresh consumer; only the message queued after it arrives, so the earlier
  // two were not kept.
  AsynchronousDispatcher::addAsyncAppender(&appender);
  queueNumbered(2, 3);
  AsynchronousDispatcher::destroy();
  EXPECT_EQ((std::vector<std::string>{"2"}), appender.texts());
}

// Fails on chosen texts and records the rest.
class FaultyAppender : public RecordingAppender {
 public:
  FaultyAppender() : RecordingAppender("faulty", false) {}

 protected:
  void doOutput(const LogMessage& message) override {
    // Three kinds of failure: LogException, another std::exception, and a non-exception type.
    if (message.getMsg() == "log") throw LogException("cannot write");
    if (message.getMsg() == "std") throw std::runtime_error("broken");
    if (message.getMsg() == "int") throw 42;
    RecordingAppender::doOutput(message);
  }
};

TEST_F(AsynchronousDispatcherThreads, ThrowingAppenderDoesNotStopDelivery) {
  configureLongPeriod();
  FaultyAppender& faulty = makeAppender<FaultyAppender>();
  RecordingAppender& healthy = makeAppender("healthy", false);
  AsynchronousDispatcher::addAsyncAppender(&faulty);
  AsynchronousDispatcher::addAsyncAppender(&healthy);
  ::testing::internal::CaptureStderr();
  // Five messages, three of them faulty, come ahead of the 512 that wake the consumer.
  for (const char* text : {"a", "std", "int", "log", "b"})
    AsynchronousDispatcher::addLogMessage(message(text));
  queueNumbered(0, 512);  // wakes the consumer: the thread survives the faults
  ASSERT_TRUE(healthy.waitFor(512));
  queueNumbered(512, 513);
  AsynchronousDispatcher::destroy();
  // Every kind is reported on the consumer thread, a non-std type as "unknown exception", in
  // message order.
  EXPECT_EQ(
      "Appender faulty failed to write log message: broken\n"
      "Appender faulty failed to write log message: unknown exception\n"
      "Appender faulty failed to write log message: cannot write\n",
      ::testing::internal::GetCapturedStderr());
  // healthy gets all 5 + 512 + 1 = 518; faulty records 518 - 3 = 515.
  EXPECT_EQ(518u, healthy.texts().size());
  const std::vector<std::string> delivered = faulty.texts();
  ASSERT_EQ(515u, delivered.size());
  EXPECT_EQ("a", delivered[0]);
  EXPECT_EQ("b", delivered[1]);
  EXPECT_EQ("512", delivered.back());
}

TEST_F(AsynchronousDispatcherThreads, ManyProducersLoseNothingAndKeepTheirOrder) {
  // A bound of 100000 keeps the 2400 messages clear of any discard; period 0 delivers
  // continuously.
  AsynchronousDispatcher::configure(makeProperties({
      std::string(AsynchronousDispatcher::WAITING_PERIOD_OPTION) + " = 0",
      std::string(AsynchronousDispatcher::MAX_QUEUE_SIZE_OPTION) + " = 100000",
  }));
  RecordingAppender& queued = makeAppender("queued", false);
  RecordingAppender& direct = makeAppender("direct", true);
  Logger& parent = LoggerFactory::getLogger("many");
  parent.addAppender(&queued);
  parent.addAppender(&direct);
  AsynchronousDispatcher::addAsyncAppender(&queued);

  constexpr int THREADS = 8;
  constexpr int MESSAGES = 300;
  std::atomic<bool> producing{true};
  std::thread levelChanger([&] {
    // Both levels pass ERROR: the changes race with the level tests, not with the outcome.
    while (producing) {
      parent.setLevel(Level::LL_TRACE);
      parent.setLevel(Level::LL_ERROR);
    }
  });
  std::vector<std::thread> producers;
  for (int t = 0; t < THREADS; ++t) {
    producers.emplace_back([t] {
      // Pairs of threads create and share one logger.
      Logger& logger = LoggerFactory::getLogger("many", "src/p" + std::to_string(t / 2));
      for (int i = 0; i < MESSAGES; ++i)
        logger.error(std::to_string(t) + " " + std::to_string(i), i, "P.cpp");
    });
  }
  for (std::thread& producer : producers) producer.join();
  producing = false;
  levelChanger.join();
  AsynchronousDispatcher::destroy();

  // The synchronous appender sees all 2400, so no message was lost to the level changes.
  EXPECT_EQ(static_cast<size_t>(THREADS * MESSAGES), direct.messages().size());
  const std::vector<LogMessage> messages = queued.messages();
  ASSERT_EQ(static_cast<size_t>(THREADS * MESSAGES), messages.size());
  std::vector<int> next(THREADS, 0);
  // Per thread, line numbers must arrive as 0, 1, 2 and so on: one thread's messages keep their
  // order through the queue while interleaved with other threads'.
  for (const LogMessage& message : messages) {
    // stoi reads the thread number and stops at the blank.
    const int thread = std::stoi(message.getMsg());
    EXPECT_EQ("many.p" + std::to_string(thread / 2), message.getLoggerName());
    EXPECT_EQ(next[thread], message.getLineNumber());
    next[thread] = message.getLineNumber() + 1;
  }
}

// Ends the program from the consumer thread, as an appender's fatal path does.
class ExitingAppender : public Appender {
 public:
  explicit ExitingAppender(std::function<void()> beforeExit)
      : Appender("exiting", {}, false, Level::LL_TRACE), beforeExit_(std::move(beforeExit)) {}

 protected:
  void doOutput(const LogMessage&) override {
    beforeExit_();
    // Runs static destruction while the consumer thread is still inside a delivery.
    std::exit(0);
  }

 private:
  const std::function<void()> beforeExit_;
};

// Each case runs in a child process of its own, which the alarm ends if it hangs.
class AsynchronousDispatcherExitThreads : public Testing::LogTest {
 protected:
  void SetUp() override {
    // The threadsafe style re-executes the test binary for the child process, so the dispatcher
    // starts there from program-start state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LogTest::SetUp();
  }

  static void deliverTo(ExitingAppender& appender) {
    ::alarm(20);
    AsynchronousDispatcher::configure(
        makeProperties({std::string(AsynchronousDispatcher::WAITING_PERIOD_OPTION) + " = 0"}));
    AsynchronousDispatcher::addAsyncAppender(&appender);
    AsynchronousDispatcher::addLogMessage(message("last"));
  }
};

TEST_F(AsynchronousDispatcherExitThreads, ExitOnTheConsumerThreadEndsTheProgram) {
  // The main thread pauses for ever; only the consumer's exit can end the child with code 0.
  EXPECT_EXIT(
      {
        ExitingAppender appender([] {});
        deliverTo(appender);
        for (;;) ::pause();
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(AsynchronousDispatcherExitThreads, ExitOnTheConsumerThreadWhileAnotherThreadJoinsItEndsTheProgram) {
  EXPECT_EXIT(
      {
        std::atomic<bool> delivering{false};
        std::atomic<bool> joining{false};
        ExitingAppender appender([&] {
          // The handshake makes the consumer exit only after the main thread has entered destroy,
          // which waits to join the very thread that is exiting; the child must still end with
          // code 0.
          delivering = true;
          while (!joining) std::this_thread::yield();
          // Lets the other thread take the dispatcher's lock and wait for this one.
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        });
        deliverTo(appender);
        while (!delivering) std::this_thread::yield();
        joining = true;
        AsynchronousDispatcher::destroy();
        for (;;) ::pause();
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Log
}  // namespace Zavo
