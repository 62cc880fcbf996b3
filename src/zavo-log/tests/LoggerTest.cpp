/*
 * Checks how a Logger filters by level, hands messages to the appenders attached along its
 * subtree, and resets a raised level after its expiration time, using the fixture's manual clock.
 * Synchronous appenders are written in the calling thread, while a call reaching any asynchronous
 * appender is queued once to AsynchronousDispatcher. The thread test shows that reading the time
 * and writing the message happen in the same order for one logger.
 */
#include "Logger.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "LogTestSupport.h"

namespace Zavo {
namespace Log {
namespace {

using Testing::ManualClock;
using Testing::RecordingAppender;
using Util::TimeUtils::Time;
namespace TU = Util::TimeUtils;

class LoggerTest : public Testing::LogTest {};

// Existing descendants follow setLevel while siblings keep WARNING, and a child made later copies
// its parent's level when it is created.
TEST_F(LoggerTest, SetLevelReachesExistingDescendantsAndIsCopiedAtCreation) {
  Logger& a = LoggerFactory::getLogger("lvl.a");
  Logger& ab = LoggerFactory::getLogger("lvl.a.b");
  Logger& sibling = LoggerFactory::getLogger("lvl.z");
  a.setLevel(Level::LL_DEBUG);
  EXPECT_EQ(Level::LL_DEBUG, ab.getLevel());
  EXPECT_EQ(Level::LL_WARNING, sibling.getLevel());
  EXPECT_EQ(Level::LL_DEBUG, LoggerFactory::getLogger("lvl.a.c").getLevel());
  EXPECT_TRUE(ab.isLoggable(Level::LL_DEBUG));
  // A message passes when its level's value is at most the logger's; TRACE (60) exceeds DEBUG
  // (50).
  EXPECT_FALSE(ab.isLoggable(Level::LL_TRACE));
}

TEST_F(LoggerTest, SynchronousAppendersWriteInTheCallerWithTheMessageFields) {
  useManualClock(Time(1000, TU::sec));
  Logger& logger = LoggerFactory::getLogger("sync.unit");
  RecordingAppender& appender = makeAppender("rec", true);
  // Attached on the parent, the appender reaches the existing child 'sync.unit'.
  LoggerFactory::getLogger("sync").addAppender(&appender);
  logger.error("failed", 42, "Unit.cpp");
  // INFO (40) is above the default WARNING (30), so nothing is written.
  logger.info("dropped", 43, "Unit.cpp");
  const std::vector<LogMessage> messages = appender.messages();
  ASSERT_EQ(1u, messages.size());
  EXPECT_EQ("sync.unit", messages[0].getLoggerName());
  EXPECT_EQ(Time(1000, TU::sec), messages[0].getTime());
  EXPECT_EQ(Level::LL_ERROR, messages[0].getLevel());
  EXPECT_EQ("failed", messages[0].getMsg());
  EXPECT_EQ(42, messages[0].getLineNumber());
  EXPECT_EQ("Unit.cpp", messages[0].getFileName());
}

TEST_F(LoggerTest, AppendersAreAddedAndRemovedAlongTheSubtree) {
  Logger& parent = LoggerFactory::getLogger("app.p");
  Logger& child = LoggerFactory::getLogger("app.p.c");
  RecordingAppender& appender = makeAppender("rec", true);
  parent.addAppender(&appender);
  // Added twice, the appender is written twice per call, and a node made afterwards copies both
  // entries. A single removeAppender then takes every entry off the parent and both children.
  parent.addAppender(&appender);
  Logger& later = LoggerFactory::getLogger("app.p.later");
  child.warning("twice", 0, "");
  later.warning("copied", 0, "");
  parent.removeAppender(&appender);
  child.warning("gone", 0, "");
  later.warning("gone", 0, "");
  EXPECT_EQ((std::vector<std::string>{"twice", "twice", "copied", "copied"}), appender.texts());
}

TEST_F(LoggerTest, ExpiredLevelFallsBackAtTheNextPassingCall) {
  useManualClock(Time(1000, TU::sec));
  Logger& node = LoggerFactory::getLogger("exp.node");
  Logger& child = LoggerFactory::getLogger("exp.node.child");
  RecordingAppender& appender = makeAppender("rec", true);
  node.addAppender(&appender);
  node.setExpirationTime(Time(1, TU::min));
  node.setLevel(Level::LL_DEBUG);

  // 1000 s + 60 s is exactly one minute on, which is still in time, so the level stays.
  ManualClock::advance(Time(60, TU::sec));
  node.debug("in time", 0, "");
  EXPECT_EQ(Level::LL_DEBUG, node.getLevel());

  ManualClock::advance(Time(1, TU::sec));
  // A call that the level filters out does not check the expiration.
  node.trace("below the level: no fall-back yet", 0, "");
  EXPECT_EQ(Level::LL_DEBUG, node.getLevel());
  // This passing call finds the expiry, resets the node to WARNING and then drops its own DEBUG
  // message. Only this node changes, not its child.
  node.debug("too late", 0, "");
  EXPECT_EQ(Level::LL_WARNING, node.getLevel());
  EXPECT_EQ(Level::LL_DEBUG, child.getLevel());
  node.warning("still logged", 0, "");
  EXPECT_EQ((std::vector<std::string>{"in time", "still logged"}), appender.texts());
  // setExpirationTime reached the existing child, as setLevel does.
  EXPECT_EQ(Time(1, TU::min), child.getExpirationTime());
}

TEST_F(LoggerTest, WarningPassesAtTheMomentOfExpiryAndResetsTheLevel) {
  useManualClock(Time(1000, TU::sec));
  Logger& node = LoggerFactory::getLogger("exp.warn");
  RecordingAppender& appender = makeAppender("rec", true);
  node.addAppender(&appender);
  node.setExpirationTime(Time(1, TU::min));
  node.setLevel(Level::LL_TRACE);
  ManualClock::advance(Time(61, TU::sec));
  // WARNING still passes after the reset, so the call that triggers it is delivered.
  node.warning("logged", 0, "");
  EXPECT_EQ(Level::LL_WARNING, node.getLevel());
  EXPECT_EQ((std::vector<std::string>{"logged"}), appender.texts());
}

TEST_F(LoggerTest, ExpirationNeverChangesLevelsUpToWarning) {
  useManualClock(Time(1000, TU::sec));
  Logger& node = LoggerFactory::getLogger("exp.severe");
  node.setExpirationTime(Time(1, TU::min));
  for (Level::LogLevel level : {Level::LL_AUDIT, Level::LL_ERROR, Level::LL_WARNING}) {
    node.setLevel(level);
    ManualClock::advance(Time(1, TU::hour));
    // An hour past the expiration, a passing AUDIT call leaves any level up to WARNING in place.
    node.audit("a", 0, "");
    EXPECT_EQ(level, node.getLevel());
  }
}

TEST_F(LoggerTest, ANodeCreatedLaterCountsTheExpirationFromItsCreation) {
  useManualClock(Time(1000, TU::sec));
  // Nodes of this run's own: the tree outlives a test, and one made by an earlier run would
  // count from that run's clock.
  static int runs = 0;
  const std::string tree = "exp.tree" + std::to_string(++runs);
  Logger& parent = LoggerFactory::getLogger(tree);
  parent.setExpirationTime(Time(1, TU::min));
  parent.setLevel(Level::LL_DEBUG);
  ManualClock::advance(Time(50, TU::sec));
  // Made at 1050 s, this child copies DEBUG and the one-minute expiration, but counts from its own
  // creation.
  Logger& late = LoggerFactory::getLogger(tree + ".late");
  ManualClock::advance(Time(30, TU::sec));
  // At 1080 s the parent is 80 s past its start and falls back, while the child is only 30 s in.
  parent.debug("expired", 0, "");
  late.debug("not yet", 0, "");
  EXPECT_EQ(Level::LL_WARNING, parent.getLevel());
  EXPECT_EQ(Level::LL_DEBUG, late.getLevel());
}

TEST_F(LoggerTest, MessagesAreQueuedOncePerCallWhenAnAppenderIsAsynchronous) {
  Logger& twoAsync = LoggerFactory::getLogger("queue.two");
  Logger& syncOnly = LoggerFactory::getLogger("queue.sync");
  Logger& none = LoggerFactory::getLogger("queue.none");
  RecordingAppender& first = makeAppender("first", false);
  RecordingAppender& second = makeAppender("second", false);
  RecordingAppender& direct = makeAppender("direct", true);
  twoAsync.addAppender(&first);
  twoAsync.addAppender(&second);
  twoAsync.addAppender(&direct);
  syncOnly.addAppender(&direct);
  // Two asynchronous appenders and one synchronous one: the synchronous appender is written now,
  // and the message is queued once.
  twoAsync.error("queued", 0, "");
  syncOnly.error("direct only", 0, "");
  none.error("nowhere", 0, "");
  EXPECT_TRUE(first.messages().empty());

  // Whatever was queued reaches every registered asynchronous appender.
  RecordingAppender& observer = makeAppender("observer", false);
  AsynchronousDispatcher::addAsyncAppender(&observer);
  // destroy() empties the queue before returning, so the checks below see every delivery.
  AsynchronousDispatcher::destroy();
  // There is one entry despite two asynchronous appenders, and the synchronous-only and
  // appender-less calls queued nothing.
  EXPECT_EQ((std::vector<std::string>{"queued"}), observer.texts());
  EXPECT_EQ((std::vector<std::string>{"queued", "direct only"}), direct.texts());
}

// Throws a non-log exception from every write.
class ThrowingAppender : public Appender {
 public:
  ThrowingAppender() : Appender("thrower", {}, true, Level::LL_TRACE) {}

 protected:
  void doOutput(const LogMessage&) override { throw std::runtime_error("broken"); }
};

TEST_F(LoggerTest, FailureOfASynchronousAppenderReachesTheCallerAndReleasesTheNode) {
  Logger& logger = LoggerFactory::getLogger("fail.sync");
  ThrowingAppender& thrower = makeAppender<ThrowingAppender>();
  logger.addAppender(&thrower);
  EXPECT_THROW(logger.error("first", 0, ""), std::runtime_error);
  // These calls return only if the throw left the node unlocked.
  logger.removeAppender(&thrower);
  RecordingAppender& appender = makeAppender("rec", true);
  logger.addAppender(&appender);
  logger.error("second", 0, "");
  EXPECT_EQ((std::vector<std::string>{"second"}), appender.texts());
}

// Holds the first reading until a message has been written, or a few milliseconds: a logger
// that read its clock outside its lock would let a later message overtake the held one.
class HoldingClock {
 public:
  // The statics live for the whole program, so each test resets them before installing this clock.
  static void reset() {
    std::lock_guard<std::mutex> lock(mutex_);
    ticks_ = 0;
    holding_ = false;
    written_ = false;
  }
  // Tick n is returned as n seconds, so message times show the order of readings. Only the first
  // reading stalls.
  static Time read() {
    std::unique_lock<std::mutex> lock(mutex_);
    const Time::Value tick = ++ticks_;
    if (tick == 1) {
      holding_ = true;
      changed_.notify_all();
      // The wait releases the mutex, so another reading can take tick 2 meanwhile. The 5 ms cap
      // bounds the stall when the second call is correctly blocked behind the logger.
      changed_.wait_for(lock, std::chrono::milliseconds(5), [] { return written_; });
    }
    return Time(tick, TU::sec);
  }
  // Lets the main thread start the second call only once the first reading is in progress.
  static bool waitUntilHolding() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [] { return holding_; });
  }
  static void noteWritten() {
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = true;
    changed_.notify_all();
  }

 private:
  static inline std::mutex mutex_;
  static inline std::condition_variable changed_;
  static inline Time::Value ticks_ = 0;
  static inline bool holding_ = false;
  static inline bool written_ = false;
};

class NotingAppender : public RecordingAppender {
 public:
  NotingAppender() : RecordingAppender("noting", true) {}

 protected:
  void doOutput(const LogMessage& message) override {
    RecordingAppender::doOutput(message);
    HoldingClock::noteWritten();
  }
};

class LoggerThreads : public Testing::LogTest {};

TEST_F(LoggerThreads, OneLoggersMessagesArriveInTheOrderOfTheirTimes) {
  Logger& logger = LoggerFactory::getLogger("sequence.one");
  HoldingClock::reset();
  LogClock::setSource(&HoldingClock::read);
  NotingAppender& direct = makeAppender<NotingAppender>();
  RecordingAppender& queued = makeAppender("queued", false);
  logger.addAppender(&direct);
  logger.addAppender(&queued);
  AsynchronousDispatcher::addAsyncAppender(&queued);

  std::thread first([&logger] { logger.error("first", 0, ""); });
  ASSERT_TRUE(HoldingClock::waitUntilHolding());
  // Issued while the first call holds tick 1, it must be written after 'first' with tick 2.
  logger.error("second", 0, "");
  first.join();
  AsynchronousDispatcher::destroy();

  // Both the direct path and the queue must keep the order of the times.
  for (const RecordingAppender* appender : {static_cast<RecordingAppender*>(&direct), &queued}) {
    SCOPED_TRACE(appender->getName());
    const std::vector<LogMessage> messages = appender->messages();
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("first", messages[0].getMsg());
    EXPECT_EQ(Time(1, TU::sec), messages[0].getTime());
    EXPECT_EQ("second", messages[1].getMsg());
    EXPECT_EQ(Time(2, TU::sec), messages[1].getTime());
  }
}

}  // namespace
}  // namespace Log
}  // namespace Zavo
