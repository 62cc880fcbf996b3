/*
 * Checks ExpirationHandler's per-token listener registry, its expiration check and the background
 * checker thread. The clock is replaced by fakeClock, which reads the atomic fakeNow, so each
 * token from TokenFactory expires a chosen number of seconds after NOW. RecordingListener counts
 * calls under a mutex and can run an action inside the notification, which the tests use to throw,
 * delete the token or stop the checker from the checker thread. Every threaded test stops the
 * checker before its listeners and tokens go out of scope.
 */
#include "ExpirationHandler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "RbacClock.h"
#include "TokenClass.h"
#include "TokenFactory.h"

namespace RBAC {
namespace {

using Testing::TokenFactory;

// Seconds; every token's expiration is NOW plus an offset, and fakeNow starts here in SetUp.
const int64_t NOW = 1700000000;
// Atomic because the checker thread reads it while the test thread moves it.
std::atomic<int64_t> fakeNow(NOW);
int64_t fakeClock() {
  return fakeNow;
}

// Fails once on any thread but the one that armed it.
std::atomic<bool> clockArmed(false);
std::thread::id armingThread;
int64_t failingClock() {
  // Disarming before the throw gives a single failure; the test then checks clockArmed to see that
  // another thread met it.
  if (clockArmed && std::this_thread::get_id() != armingThread) {
    clockArmed = false;
    throw std::runtime_error("clock out of order");
  }
  return fakeNow;
}

// Records every call; may act on the token while it is being told.
class RecordingListener : public ExpirationListener {
 public:
  explicit RecordingListener(std::function<void(const TokenClass&)> action = nullptr)
      : action_(std::move(action)) {}

  void tokenExpired(const TokenClass& token) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The name is read before the action runs, since the action may delete the token.
      users_.push_back(token.getUserName());
    }
    // The lock is already released here, so an action that deletes the token or stops the checker
    // does not run under mutex_.
    called_.notify_all();
    if (action_) action_(token);
  }

  size_t calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return users_.size();
  }

  bool waitForCalls(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Gives up after 20 s and returns false, so a missing notification fails the EXPECT instead of
    // hanging the test.
    return called_.wait_for(lock, std::chrono::seconds(20), [&] { return users_.size() >= count; });
  }

 private:
  std::function<void(const TokenClass&)> action_;
  // Mutable so that calls() can lock it while const.
  mutable std::mutex mutex_;
  std::condition_variable called_;
  std::vector<std::string> users_;
};

class ExpirationHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fakeNow = NOW;
    // The checker reads time through Clock; TearDown sets the source back to nullptr.
    Clock::setSource(&fakeClock);
  }
  void TearDown() override { Clock::setSource(nullptr); }

  std::unique_ptr<TokenClass> tokenExpiringIn(int32_t seconds) {
    // Token times are 32-bit seconds, so NOW is narrowed before the offset is added.
    return std::unique_ptr<TokenClass>(new TokenClass(factory_.token(static_cast<int32_t>(NOW) + seconds)));
  }

  TokenFactory factory_;
};

TEST_F(ExpirationHandlerTest, RegistryTellsListenersOfExpiredTokensOnce) {
  struct Case {
    const char* name;
    int32_t expiresIn;
    // Registers and removes listeners a, b and t (t throws); may replace the token.
    std::function<void(std::unique_ptr<TokenClass>&, RecordingListener&, RecordingListener&,
                       RecordingListener&)>
        setUp;
    size_t aCalls;
    size_t bCalls;
  };
  const Case cases[] = {
      {"expired within the frame", 39, [](auto& t, auto& a, auto&, auto&) { t->addExpirationListener(&a); },
       1, 0},
      {"outside the frame", 41, [](auto& t, auto& a, auto&, auto&) { t->addExpirationListener(&a); }, 0, 0},
      {"one of two removed", 39,
       [](auto& t, auto& a, auto& b, auto&) {
         t->addExpirationListener(&a);
         t->addExpirationListener(&b);
         t->removeExpirationListener(&a);
       },
       0, 1},
      {"removing a stranger keeps the single listener", 39,
       [](auto& t, auto& a, auto& b, auto&) {
         t->addExpirationListener(&a);
         t->removeExpirationListener(&b);
       },
       1, 0},
      {"single listener removed", 39,
       [](auto& t, auto& a, auto&, auto&) {
         t->addExpirationListener(&a);
         t->removeExpirationListener(&a);
       },
       0, 0},
      {"registered twice, told twice", 39,
       [](auto& t, auto& a, auto&, auto&) {
         t->addExpirationListener(&a);
         t->addExpirationListener(&a);
       },
       2, 0},
      {"throwing listener does not stop the next", 39,
       [](auto& t, auto&, auto& b, auto& thrower) {
         t->addExpirationListener(&thrower);
         t->addExpirationListener(&b);
       },
       0, 1},
      {"null listener ignored", 39, [](auto& t, auto&, auto&, auto&) { t->addExpirationListener(nullptr); },
       0, 0},
      {"token destroyed", 39,
       [](auto& t, auto& a, auto&, auto&) {
         t->addExpirationListener(&a);
         t.reset();
       },
       0, 0},
      {"unverified token counts as expired", 100000,
       [](auto& t, auto& a, auto&, auto&) {
         // Two bytes cannot hold a signature, so this token is unverified and counts as expired
         // whatever its time.
         t.reset(new TokenClass(ByteVector(2, 'x')));
         t->addExpirationListener(&a);
       },
       1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TokenClass> token = tokenExpiringIn(c.expiresIn);
    RecordingListener a;
    RecordingListener b;
    RecordingListener thrower([](const TokenClass&) { throw std::runtime_error("listener failure"); });
    c.setUp(token, a, b, thrower);
    // Checked twice: the counts must still be those of one check, so a token's listeners are told
    // only once.
    ExpirationHandler::checkTokensForExpiration();
    ExpirationHandler::checkTokensForExpiration();
    EXPECT_EQ(c.aCalls, a.calls());
    EXPECT_EQ(c.bCalls, b.calls());
    // Nothing is left registered for the next case.
    if (token) {
      token->removeExpirationListener(&a);
      token->removeExpirationListener(&b);
      token->removeExpirationListener(&thrower);
    }
  }
}

TEST_F(ExpirationHandlerTest, ListenerThatDestroysItsTokenEndsTheNotification) {
  // Released from the unique_ptr because the destroying listener deletes it.
  TokenClass* token = tokenExpiringIn(10).release();
  RecordingListener destroyer([](const TokenClass& expired) { delete &expired; });
  RecordingListener later;
  token->addExpirationListener(&destroyer);
  token->addExpirationListener(&later);
  ExpirationHandler::checkTokensForExpiration();
  EXPECT_EQ(1u, destroyer.calls());
  // Deleting the token inside the first listener stops the rest of its list from being told.
  EXPECT_EQ(0u, later.calls());
}

TEST_F(ExpirationHandlerTest, HandlerListenerList) {
  const std::unique_ptr<TokenClass> token = tokenExpiringIn(10);
  ExpirationHandler handler(*token);
  RecordingListener a;
  RecordingListener b;
  handler.addExpirationListener(&a);
  handler.addExpirationListener(&b);
  handler.addExpirationListener(&a);
  handler.addExpirationListener(nullptr);
  // Duplicates count and nullptr is ignored: a, b and a again make 3.
  EXPECT_EQ(3u, handler.getListenerCount());
  handler.removeExpirationListener(&a);
  // Removing a drops both of its entries, leaving only b.
  EXPECT_EQ(1u, handler.getListenerCount());
  handler.notifyExpiration();
  EXPECT_EQ(0u, a.calls());
  EXPECT_EQ(1u, b.calls());
  handler.removeAll();
  EXPECT_EQ(0u, handler.getListenerCount());
}

class ExpirationHandlerThreads : public ExpirationHandlerTest {};

TEST_F(ExpirationHandlerThreads, CheckerTellsTokensRegisteredBeforeAndAfterItsStart) {
  const std::unique_ptr<TokenClass> early = tokenExpiringIn(20);
  RecordingListener earlyListener;
  early->addExpirationListener(&earlyListener);

  // The checker is started after the early token registered and must still find it.
  ExpirationHandler::startTokenChecker();
  EXPECT_TRUE(earlyListener.waitForCalls(1));

  // An hour away, so it must stay untold during the test.
  const std::unique_ptr<TokenClass> distant = tokenExpiringIn(3600);
  RecordingListener distantListener;
  distant->addExpirationListener(&distantListener);
  const std::unique_ptr<TokenClass> late = tokenExpiringIn(20);
  RecordingListener lateListener;
  late->addExpirationListener(&lateListener);
  EXPECT_TRUE(lateListener.waitForCalls(1));
  ExpirationHandler::stopTokenChecker();

  EXPECT_EQ(1u, earlyListener.calls());
  EXPECT_EQ(0u, distantListener.calls());
}

TEST_F(ExpirationHandlerThreads, WaitIsRecomputedAfterEveryCheck) {
  // Further away than the longest wait, which is clamped.
  const int32_t expiresIn = 30 * 86400;
  // 2147483000 ms is the largest whole-second wait that fits in a signed 32-bit millisecond value.
  const int64_t longestWait = 2147483;
  const std::unique_ptr<TokenClass> token = tokenExpiringIn(expiresIn);
  RecordingListener listener;
  token->addExpirationListener(&listener);
  ExpirationHandler::startTokenChecker();
  EXPECT_EQ(longestWait * 1000, ExpirationHandler::getWaitDelay());

  // The clamped wait has passed: the check finds nothing, and the next wait ends 30 s before the expiry.
  fakeNow = NOW + longestWait;
  ExpirationHandler::checkTokensForExpiration();
  // 2592000 s less the 2147483 s passed is 444517 s; ending 30 s early gives 444487 s, that is
  // 444487000 ms.
  EXPECT_EQ((expiresIn - longestWait - 30) * 1000, ExpirationHandler::getWaitDelay());
  ExpirationHandler::stopTokenChecker();
  EXPECT_EQ(0u, listener.calls());
  // With no checker running the delay reads -1.
  EXPECT_EQ(-1, ExpirationHandler::getWaitDelay());
}

TEST_F(ExpirationHandlerThreads, CheckerStartsAgainAfterAStop) {
  ExpirationHandler::startTokenChecker();
  // A second start and a second stop do nothing harmful, and a start after a stop gives a working
  // checker again.
  ExpirationHandler::startTokenChecker();
  ExpirationHandler::stopTokenChecker();
  ExpirationHandler::stopTokenChecker();
  ExpirationHandler::startTokenChecker();
  const std::unique_ptr<TokenClass> token = tokenExpiringIn(5);
  RecordingListener listener;
  token->addExpirationListener(&listener);
  EXPECT_TRUE(listener.waitForCalls(1));
  ExpirationHandler::stopTokenChecker();
}

TEST_F(ExpirationHandlerThreads, TokenDestroyedWhileItsListenerRunsWaitsForIt) {
  TokenClass* token = tokenExpiringIn(10).release();
  std::atomic<bool> destroying(false);
  std::string seenUser;
  RecordingListener slow([&](const TokenClass& expired) {
    while (!destroying) std::this_thread::yield();
    // Gives the destruction time to go ahead if nothing held it back.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    seenUser = expired.getUserName();
  });
  RecordingListener later;
  token->addExpirationListener(&slow);
  token->addExpirationListener(&later);
  ExpirationHandler::startTokenChecker();
  ASSERT_TRUE(slow.waitForCalls(1));
  destroying = true;
  // Deleting the token must wait for the running listener, which still reads the user name
  // "operator" afterwards, and must keep the second listener from being told.
  delete token;
  EXPECT_EQ("operator", seenUser);
  ExpirationHandler::stopTokenChecker();
  EXPECT_EQ(0u, later.calls());
}

TEST_F(ExpirationHandlerThreads, CheckerSurvivesAFailedCheckWhoseLogFailsToo) {
  // The log of the failed check fails as well; the checker must still go on to tell the listener.
  const Testing::FailingErrorLog failingLog;
  armingThread = std::this_thread::get_id();
  clockArmed = true;
  Clock::setSource(&failingClock);
  ExpirationHandler::startTokenChecker();
  const std::unique_ptr<TokenClass> token = tokenExpiringIn(10);
  RecordingListener listener;
  token->addExpirationListener(&listener);
  EXPECT_TRUE(listener.waitForCalls(1));
  // False means the checker thread, not the test thread, met the clock's one failure.
  EXPECT_FALSE(clockArmed);
  ExpirationHandler::stopTokenChecker();
}

TEST_F(ExpirationHandlerThreads, TokensDestroyedWhileTheCheckerRuns) {
  ExpirationHandler::startTokenChecker();
  for (int round = 0; round < 20; ++round) {
    // Even rounds expire soon and odd rounds are an hour away; each token is destroyed at once,
    // racing the running checker.
    std::unique_ptr<TokenClass> token = tokenExpiringIn(round % 2 == 0 ? 10 : 3600);
    RecordingListener listener;
    token->addExpirationListener(&listener);
    RecordingListener other;
    token->addExpirationListener(&other);
    token->removeExpirationListener(&other);
    token.reset();
  }
  // A listener stopping the checker from the checker thread itself.
  const std::unique_ptr<TokenClass> token = tokenExpiringIn(10);
  std::atomic<bool> stopped(false);
  RecordingListener stopper([&](const TokenClass&) {
    // Stops the checker from its own thread, which must not wait on itself.
    ExpirationHandler::stopTokenChecker();
    stopped = true;
  });
  token->addExpirationListener(&stopper);
  EXPECT_TRUE(stopper.waitForCalls(1));
  while (!stopped) std::this_thread::yield();
}

}  // namespace
}  // namespace RBAC
