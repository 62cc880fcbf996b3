// The subscriber's turns on the driver's clock, over the simulated library.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "MonitorCalls.h"
#include "QelContextFilter.h"
#include "RegisteredConnFixture.h"
#include "ZavoSim.h"
#include "qelSubscriber.h"

namespace {

// The connection D$P made with the library's default access method, the
// device known to the library.
class Subscriber : public RegisteredConnFixture {
 protected:
  void SetUp() override {
    RegisteredConnFixture::SetUp();
    ZavoSim::reset();
    ZavoSim::addProperty("D", "P", 3600000);
    libraryAccess(*conn_);
  }

  // The library's default access method in place of the connection's own.
  static void libraryAccess(qelConn& conn) {
    delete conn.m_Apm;
    conn.m_Apm = nullptr;
    qelProp prop(&conn, false);
    qellib_apmCreate(conn.m_Apm, 0, &prop);
  }

  void TearDown() override {
    theRsrc.m_cfgMonitorOnDNSEx = true;
    theRsrc.m_cSCFilters.reset();
    RegisteredConnFixture::TearDown();
    ZavoSim::reset();
  }

  // One turn of the subscriber; its lines.
  static std::string turn() {
    return printed([] { qelSubscriber(*theService).turn(); });
  }

  static int calls(const char* operation) {
    int count = 0;
    for (const SimCall& call : ZavoSim::calls()) count += call.operation == operation ? 1 : 0;
    return count;
  }
};

// Failures are retried 2000, 4000 ... ms after the last attempt, never more
// than 60000 apart; each is counted, logged for selected connections and
// invalidates; a success brings the period back.
TEST_F(Subscriber, RetriesWithADoublingPeriod) {
  for (const char* filter : {"*", "other"}) {
    SCOPED_TRACE(filter);
    TearDown();
    SetUp();
    theRsrc.setArgs((std::string("-m 0x380000 -f ") + filter).c_str());
    conn_->subscribe();
    ZavoSim::failOperation("qelHandler::qelHandle", "D", SimFailure::Ex, "busy", 6);
    std::vector<int64_t> attempts;
    std::string out;
    for (int64_t t = 0; t <= 130000; t += 100) {
      const int before = calls("qelHandler::qelHandle");
      out += turn();
      if (calls("qelHandler::qelHandle") > before) attempts.push_back(t);
      PlatformClock::advance(100);
    }
    EXPECT_EQ(attempts, (std::vector<int64_t>{0, 2000, 6000, 14000, 30000, 62000, 122000}));
    const bool selected = filter[0] == '*';
    EXPECT_EQ(out.find("(WARN") != std::string::npos, selected) << out;
    EXPECT_EQ(out.find("kivSubscribe: D$P - busy") != std::string::npos, selected);
    EXPECT_EQ(connRow(6), 6.0);
    EXPECT_EQ(deviceRow(7), 6.0);
    EXPECT_EQ(conn_->m_Receiver.len(), 6);
    EXPECT_EQ(theSubscr.len(), 0);
    EXPECT_EQ(conn_->m_Period, 1000);
    EXPECT_TRUE(conn_->m_Ready);
    EXPECT_EQ(calls("apm::monitorOn"), 1);
    EXPECT_EQ(connRow(2), static_cast<double>(START_MS + 122000));
  }
}

TEST_F(Subscriber, CriticalFailureEndsTheAttemptsUnlessTold) {
  for (bool retry : {true, false}) {
    SCOPED_TRACE(retry);
    TearDown();
    SetUp();
    theRsrc.m_cfgMonitorOnDNSEx = retry;
    conn_->subscribe();
    ZavoSim::failOperation("apm::monitorOn", "D", SimFailure::Crit, "no name server", 1);
    const std::string out = turn();
    EXPECT_NE(out.find("(ERRO"), std::string::npos);
    EXPECT_NE(out.find("kivSubscribe: D$P - no name server"), std::string::npos) << out;
    EXPECT_EQ(theSubscr.len(), retry ? 1 : 0);
    EXPECT_EQ(conn_->m_Period, 2000);
    EXPECT_EQ(connRow(6), 1.0);
  }
}

TEST_F(Subscriber, SynchronousConnectionIsOnlyOpened) {
  conn_->m_Async = false;
  conn_->m_Period = 4000;
  conn_->subscribe();
  turn();
  EXPECT_NE(conn_->m_Handle, nullptr);
  EXPECT_TRUE(conn_->m_Ready);
  EXPECT_EQ(calls("apm::monitorOn"), 0);
  EXPECT_EQ(theSubscr.len(), 0);
  EXPECT_EQ(conn_->m_Period, 1000);
}

// A context that cannot be built is told and the connection subscribed
// without it; one that can goes to the library and into the success line.
TEST_F(Subscriber, Contexts) {
  const struct {
    const char* context;
    const char* line;
    bool handed;
  } cases[] = {
      {"nofilter", "kivSubscribe: D$P::nofilter - bad context filter, unknown filter", false},
      {"bad/x=long,abc", "kivSubscribe: D$P::bad/x=long,abc - bad context filter, wrong data format", false},
      {"flt/x=long,5", "kivSubscribe: D$P::flt/x=long,5 - ok, the context filter:\n\tx <Int>: 5\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.context);
    TearDown();
    SetUp();
    theRsrc.setArgs("-m 0x4");
    conn_->m_qelContext = common::strdup(c.context);
    conn_->subscribe();
    const std::string out = turn();
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_NE(out.find(" - ok"), std::string::npos) << out;
    EXPECT_EQ(conn_->m_ContextData != nullptr, c.handed);
    EXPECT_EQ(calls("apm::monitorOn"), 1);
    EXPECT_EQ(theSubscr.len(), 0);
  }
}

// The work procedure stands still from a connection's first attempt to open
// its handle on, failed or not; a retry and a handle already open lock nothing.
TEST_F(Subscriber, OnlyTheFirstOpenLocksTheWorkProcedure) {
  ZavoSim::failOperation("qelHandler::qelHandle", "D", SimFailure::Ex, "busy", 1);
  conn_->subscribe();
  turn();
  EXPECT_TRUE(theService->isWorkProcLocked());
  PlatformClock::advance(2000);
  EXPECT_FALSE(theService->isWorkProcLocked());
  turn();
  ASSERT_NE(conn_->m_Handle, nullptr);
  EXPECT_FALSE(theService->isWorkProcLocked());
  PlatformClock::advance(5000);
  {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    conn_->unsubscribe(true);
  }
  turn();
  turn();
  EXPECT_EQ(calls("apm::monitorOn"), 2);
  EXPECT_EQ(calls("qelHandler::qelHandle"), 2);
  EXPECT_FALSE(theService->isWorkProcLocked());
}

// Stopping during a subscription leaves the connections behind it queued and unopened.
TEST_F(Subscriber, ExitInTheMiddleOfAPass) {
  class ExitingApm : public IdleApm {
   public:
    ExitingApm() : IdleApm(0) {}
    void monitorOn(qelHandler&, const imapHw2Kiv*) override { s_Exit = true; }
  };
  conn_->replaceAccess(new ExitingApm);
  qelConn* next = registered("D", "Q");
  map(*next, "tg");
  conn_->subscribe();
  {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    next->subscribe();
    conn_->unsubscribe(false);
  }
  turn();
  EXPECT_EQ(calls("qelHandler::qelHandle"), 1);
  EXPECT_EQ(next->m_Handle, nullptr);
  ASSERT_EQ(theSubscr.len(), 1);
  EXPECT_EQ(theSubscr[0], next);
  EXPECT_EQ(theUnsubscr.len(), 1);
}

TEST_F(Subscriber, Unsubscriptions) {
  const struct {
    const char* name;
    bool mapped;
    bool reconnect;
  } cases[] = {{"mapped", true, false}, {"reconnect", true, true}, {"no mapping", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    theRsrc.setArgs("-m 0x4");
    conn_->subscribe();
    turn();
    if (!c.mapped) conn_->m_hwMaps.rm();
    {
      std::lock_guard<qelMutex> lock(mtxPvssAccess);
      conn_->unsubscribe(c.reconnect);
    }
    const std::string out = turn();
    EXPECT_EQ(calls("apm::monitorOff"), c.mapped ? 1 : 0);
    EXPECT_EQ(out.find("kivUnsubscribe: D$P - ok") != std::string::npos, c.mapped) << out;
    EXPECT_EQ(theUnsubscr.len(), 0);
    // A renewed subscription is made in the same turn's next pass.
    EXPECT_EQ(theSubscr.len(), c.reconnect ? 1 : 0);
  }
}

// An access method that keeps the address of each mapping that ends a
// subscription; under ASan a mapping freed before the call is caught.
class UnsubscribingApm : public IdleApm {
 public:
  explicit UnsubscribingApm(std::vector<std::string>& keys) : IdleApm(0), keys_(keys) {}
  void monitorOff(qelHandler&, const imapHw2Kiv* map) override {
    keys_.push_back(map == nullptr ? "no mapping" : map->m_hwRef != nullptr ? map->m_hwRef : "no key");
  }

 private:
  std::vector<std::string>& keys_;
};

// The connection's last address removed: its subscription ends with the
// mapping that went, kept until that call has run; a mapping linked again
// before the pass is the one handed over, and the removed one is freed.
TEST_F(Subscriber, RemovingTheLastAddressEndsTheSubscription) {
  for (bool linkedAgain : {false, true}) {
    SCOPED_TRACE(linkedAgain);
    TearDown();
    SetUp();
    theRsrc.setArgs("-m 0x4");
    conn_->subscribe();
    turn();
    std::vector<std::string> keys;
    conn_->replaceAccess(new UnsubscribingApm(keys));
    conn_->rmKivLink(mapping_);
    if (linkedAgain) {
      std::lock_guard<qelMutex> lock(mtxPvssAccess);
      map(*conn_, "again");
      conn_->subscribe();
    }
    const std::string out = turn();
    EXPECT_EQ(keys, std::vector<std::string>{linkedAgain ? "again" : "tg"});
    EXPECT_NE(out.find("kivUnsubscribe: D$P - ok"), std::string::npos) << out;
    EXPECT_EQ(theUnsubscr.len(), 0);
    // A second removal of nothing asks nothing more of the library.
    conn_->rmKivLink(mapping_);
    turn();
    EXPECT_EQ(keys.size(), 1u);
  }
}

// A connection whose handle never opened has no subscription to end: its
// last address removed asks nothing of the library and logs no failure.
TEST_F(Subscriber, RemovingTheLastAddressOfAnUnopenedConnectionAsksNothing) {
  theRsrc.setArgs("-m 0x4");
  ZavoSim::failOperation("qelHandler::qelHandle", "D", SimFailure::Ex, "busy");
  conn_->subscribe();
  turn();
  conn_->rmKivLink(mapping_);
  const std::string out = turn();
  EXPECT_EQ(calls("apm::monitorOff"), 0);
  EXPECT_EQ(out.find("kivUnsubscribe"), std::string::npos) << out;
  EXPECT_EQ(theUnsubscr.len(), 0);
}

// A failing connection waits for its period, but a request made meanwhile,
// from outside or by the unsubscription pass, is tried in the next turn.
TEST_F(Subscriber, RequestsMadeWhileOthersWaitAreTriedAtTheNextTurn) {
  ZavoSim::addProperty("D", "Q", 3600000);
  qelConn* other = registered("D", "Q");
  libraryAccess(*other);
  map(*other, "tg");
  ZavoSim::failOperation("qelHandler::qelHandle", "D", SimFailure::Ex, "busy", 1);
  conn_->subscribe();
  turn();
  ASSERT_EQ(conn_->m_Period, 2000);
  PlatformClock::advance(100);
  {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    other->subscribe();
  }
  turn();
  EXPECT_EQ(monitorCalls("D"), std::vector<std::string>{"apm::monitorOn"});
  // Its own period has passed, the failing one's has not.
  PlatformClock::advance(1000);
  {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    other->unsubscribe(true);
  }
  turn();
  turn();
  EXPECT_EQ(monitorCalls("D"),
            (std::vector<std::string>{"apm::monitorOn", "apm::monitorOff", "apm::monitorOn"}));
  ASSERT_EQ(theSubscr.len(), 1);
  EXPECT_EQ(theSubscr[0], conn_);
  // The failing connection is tried again when its period has passed.
  PlatformClock::advance(899);
  turn();
  EXPECT_EQ(calls("qelHandler::qelHandle"), 2);
  PlatformClock::advance(1);
  turn();
  EXPECT_EQ(calls("qelHandler::qelHandle"), 3);
  EXPECT_EQ(theSubscr.len(), 0);
}

using SubscriberThreads = Subscriber;

// The connection's only address removed and added back while the subscriber
// turns on its own thread: wherever the edits fall between its passes, once
// both queues have drained the last library call is a subscription.
TEST_F(SubscriberThreads, AnAddressRemovedAndAddedBackDuringTurnsEndsSubscribed) {
  constexpr int ROUNDS = 50;
  conn_->subscribe();
  turn();
  std::atomic<bool> done{false};
  std::atomic<int> turns{0};
  std::thread subscriber([&done, &turns] {
    qelSubscriber pass(*theService);
    while (!done) {
      pass.turn();
      ++turns;
    }
  });
  const auto drained = [] {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    return theSubscr.len() == 0 && theUnsubscr.len() == 0;
  };
  mapHw2Kiv* mapping = mapping_;
  int endedUnsubscribed = 0;
  for (int round = 0; round < ROUNDS; ++round) {
    conn_->rmKivLink(mapping);
    {
      std::lock_guard<qelMutex> lock(mtxPvssAccess);
      mapping = map(*conn_, "tg");
      conn_->subscribe();
    }
    // A retry period, then two whole turns, until nothing waits.
    for (int step = 0; step < 100 && !drained(); ++step) {
      PlatformClock::advance(theRsrc.m_cfgMinTime);
      for (const int seen = turns; turns < seen + 2;) std::this_thread::yield();
    }
    ASSERT_TRUE(drained());
    endedUnsubscribed += monitorCalls().back() == "apm::monitorOn" ? 0 : 1;
  }
  done = true;
  subscriber.join();
  EXPECT_EQ(endedUnsubscribed, 0);
}

}  // namespace
