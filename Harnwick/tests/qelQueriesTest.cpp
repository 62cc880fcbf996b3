// Queries and reads: the query hooks, the querier's passes, synchronous
// reads and the watchdog pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "ManLog.h"
#include "RegisteredConnFixture.h"
#include "RoadFixture.h"
#include "kivData.h"
#include "qelQuerier.h"

namespace {

// Reads give a copy of `data`, throw `failure` when set, and run `during` first.
class ReadApm : public IdleApm {
 public:
  // Only syncGet is overridden; it counts each read and returns a newly allocated copy of data, so
  // each call gives its caller a separate object.
  ReadApm() : IdleApm(0) {}
  kivData* syncGet(qelHandler&, const imapHw2Kiv*) override {
    ++reads;
    // during runs before the failure check, so the hook also runs on a read that then throws.
    if (during) during();
    if (!failure.empty()) throw qelHandlerEx(failure.c_str());
    return new kivData(data);
  }

  kivData data;
  std::string failure;
  std::function<void()> during;
  int reads = 0;
};

class SyncRead : public RegisteredConnFixture {
 protected:
  void SetUp() override {
    RegisteredConnFixture::SetUp();
    // The connection is made synchronous and given ReadApm, so qelGetSync reads through
    // ReadApm::syncGet.
    conn_->m_Async = false;
    delete conn_->m_Apm;
    apm_ = new ReadApm;
    conn_->m_Apm = apm_;
  }
  void TearDown() override {
    // Queued entries point at conn_, so the querier's queue is emptied before the fixture tears
    // the connection down.
    theQuerier.clear();
    RegisteredConnFixture::TearDown();
  }

  ReadApm* apm_ = nullptr;
};

TEST_F(SyncRead, ReadsQueueWhatConverts) {
  const struct {
    const char* name;
    int good;
    bool bad;
    const char* failure;
    int result;
    const char* line;
  } cases[] = {
      {"empty", 0, false, "", 0, "Receive sync Zavo propery D$P\n"},
      {"bad entry", 1, true, "", 1, "qelConn::qelGetSync: failure on D$P$bad"},
      {"failing", 0, false, "down", 0, "kivGet: D$P - down"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case restarts the fixture, so the receiver, the statistics and apm_ start fresh.
    TearDown();
    SetUp();
    // The mask includes 0x200000, the connection category named in the statistics test below, so
    // connRow(6) is fed.
    theRsrc.setArgs("-m 0x380008");
    for (int i = 0; i < c.good; ++i) apm_->data.insert("tg", int32_t{i});
    if (c.bad) apm_->data.newEntry("bad");
    apm_->failure = c.failure;
    int result = -1;
    const std::string out = printed([&] { result = conn_->qelGetSync(); });
    EXPECT_EQ(result, c.result);
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    const bool failing = c.failure[0] != '\0';
    // Only a failing read adds to connection row 6.
    EXPECT_EQ(connRow(6), failing ? 1.0 : 0.0);
    // A failing read still queues one property, marked invalid. Otherwise a property is queued
    // only when an entry converted, so the empty case queues none and the bad-entry case queues
    // one.
    ASSERT_EQ(conn_->m_Receiver.len(), c.result > 0 || failing ? 1 : 0);
    if (conn_->m_Receiver.len() == 1) {
      EXPECT_EQ(conn_->m_Receiver.get(0)->dpeInvalid, failing);
    }
  }
}

// Entries queued while a pass reads wait for the next pass.
TEST_F(SyncRead, AdditionsDuringAPassWaitForTheNext) {
  apm_->data.insert("tg", int32_t{1});
  // The hook adds conn_ only while fewer than three entries wait. On the first read the queue goes
  // from 2 to 3; on the second it is already 3, so the first pass leaves one entry unread.
  apm_->during = [this] {
    std::lock_guard<qelMutex> lock(mtxKivAccess);
    if (theQuerier.len() < 3) theQuerier.add(conn_);
  };
  theQuerier.add(conn_);
  theQuerier.add(conn_);
  qelQuerier querier(*theService);
  // pass() reads only the two entries present when it started. The one added meanwhile waits for
  // the second pass, giving three reads and three received properties in all.
  querier.pass();
  EXPECT_EQ(apm_->reads, 2);
  EXPECT_EQ(theQuerier.len(), 1);
  apm_->during = nullptr;
  querier.pass();
  EXPECT_EQ(apm_->reads, 3);
  EXPECT_EQ(theQuerier.len(), 0);
  EXPECT_EQ(theReceiver.len(), 3);
}

// Stopping during a read leaves the connections behind it unread.
TEST_F(SyncRead, ExitInTheMiddleOfAPass) {
  apm_->data.insert("tg", int32_t{1});
  // s_Exit set during the first read ends the pass before the second entry, so there is one read
  // and one received property.
  apm_->during = [] { s_Exit = true; };
  theQuerier.add(conn_);
  theQuerier.add(conn_);
  qelQuerier(*theService).pass();
  EXPECT_EQ(apm_->reads, 1);
  EXPECT_EQ(theReceiver.len(), 1);
}

// Synchronous connections on the stand-ins, opened by the subscriber.
class Queries : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    for (const char* device : {"PS1", "PS2", "PS3"}) {
      ZavoSim::addProperty(device, "Acq", 3600000);
      for (const char* tag : {"a", "b", "c"}) {
        ZavoSim::addTag(device, "Acq", tag, SimValue::parse(kivDataEntry::TYPE_INT, "3"),
                        SimGenerator::constant());
      }
    }
  }

  // Between turns: the subscriber, then a querier pass when something is
  // queued; the queue's length before it.
  static int queuedThenRead() {
    // The queue length is taken after the subscriber turn, so it counts what that turn queued.
    subscriberTurn();
    int queued = 0;
    {
      // The length is read under mtxKivAccess, the lock that additions to theQuerier are made
      // under.
      std::lock_guard<qelMutex> lock(mtxKivAccess);
      queued = theQuerier.len();
    }
    if (queued > 0) qelQuerier(*theService).pass();
    EXPECT_TRUE(ZavoSim::settle());
    return queued;
  }
};

TEST_F(Queries, PolledAddressesOfOneConnectionAreReadEach) {
  for (const char* name : {"D.a", "D.b", "D.c"}) element(name, DPELEMENT_INT);
  address("D.a", "PS1$Acq$a", 2003, 4, 1000);
  address("D.b", "PS1$Acq$b", 2003, 4, 1000);
  address("D.c", "PS1$Acq$c", 2003, 4, 1000);
  std::vector<int> queued;
  // Over 110 turns the three addresses of PS1$Acq are queued together once, as three entries, and
  // each gets its own syncGet.
  run(110, [&queued](uint64_t) {
    if (const int n = queuedThenRead(); n > 0) queued.push_back(n);
  });
  EXPECT_EQ(queued, std::vector<int>{3});
  EXPECT_EQ(calls("apm::syncGet"), 3);
  for (const char* name : {"D.a", "D.b", "D.c"}) {
    SCOPED_TRACE(name);
    const std::vector<ToDpRecord> records = deliveredTo(name);
    ASSERT_GE(records.size(), 1u);
    // These first records carry neither bit 3 nor bit 4, unlike the query results in the next
    // test, which carry bit 3.
    EXPECT_FALSE(records[0].bits.test(3));
    EXPECT_FALSE(records[0].bits.test(4));
  }
}

// A general query reads each open connection with an input that -qf admits,
// once; a single query of an address whose connection is not open reads nothing.
TEST_F(Queries, GeneralAndSingleQueries) {
  for (const char* name : {"D.a", "D.b", "D.c", "D.d", "D.out"}) element(name, DPELEMENT_INT);
  address("D.a", "PS1$Acq$a", 2003);
  address("D.b", "PS1$Acq$b", 2003);
  address("D.c", "PS2$Acq$c", 2003);
  address("D.d", "PS9$Acq$d", 2003);       // an unknown device: never opened
  address("D.out", "PS3$Acq$a", 2003, 1);  // output only
  // -qf PS1* admits only PS1 connections. The general query queues one entry for PS1$Acq, which
  // serves both D.a and D.b. D.c on PS2 is left out, D.d's connection never opens and D.out is
  // output only.
  theRsrc.setArgs("-m 0 -qf PS1*");
  std::vector<int> queued;
  std::string out = printed([&queued] {
    run(12, [&queued](uint64_t turn) {
      if (turn == 2) DriverPlatform::generalQuery();
      // A single query of an address whose connection never opened queues nothing.
      if (turn == 6) DriverPlatform::singleQuery("PS9$Acq$d");
      if (turn == 8) {
        HWObject unknown;
        unknown.setAddress("X$Y$z");
        // An address unknown to the service only prints a message, which the check below matches
        // exactly as printed.
        theService->singleQuery(&unknown);
      }
      if (const int n = queuedThenRead(); n > 0) queued.push_back(n);
    });
  });
  EXPECT_EQ(queued, std::vector<int>{1});
  EXPECT_EQ(calls("apm::syncGet"), 1);
  for (const char* name : {"D.a", "D.b"}) {
    SCOPED_TRACE(name);
    const std::vector<ToDpRecord> records = deliveredTo(name);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].bits.test(3));
    // Query results carry bit 3 and smoothMode 2.
    EXPECT_EQ(records[0].smoothMode, 2);
  }
  EXPECT_TRUE(deliveredTo("D.c").empty());
  EXPECT_NE(out.find("qelHWService::singleQuery: X$Y$zis not exists"), std::string::npos) << out;
}

// A statistics block whose category is off keeps its rows at zero, while
// the same polls, updates and turns feed it with the category on.
TEST_F(Queries, StatisticsRowsStayUntouchedWithTheirCategoryOff) {
  constexpr unsigned WORKPROC = 0x10000;
  constexpr unsigned POLLER = 0x20000;
  constexpr unsigned REPLIES = 0x80000;
  constexpr unsigned DEVICE = 0x100000;
  constexpr unsigned CONNECTION = 0x200000;
  constexpr unsigned ALL = WORKPROC | POLLER | REPLIES | DEVICE | CONNECTION;
  // The subscribed connection's blocks; the rows that the road feeds.
  const auto subscribed = [] {
    for (qelConn* conn : theConn) {
      if (conn->isAsync()) return conn;
    }
    return static_cast<qelConn*>(nullptr);
  };
  // Each case names a category bit, the statistics block it switches and the rows the road feeds
  // in that block.
  const struct {
    const char* name;
    unsigned category;
    std::function<const ManLog*()> block;
    std::vector<int> rows;
  } cases[] = {
      {"work procedure", WORKPROC, [] { return theService->m_stWorkProc.get(); }, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"poller", POLLER, [] { return theService->m_stPoller.get(); }, {0, 1, 2, 3}},
      {"reply handler", REPLIES, [] { return theService->m_stHandleReply.get(); }, {0, 1, 2, 3, 4, 5}},
      {"device", DEVICE, [&] { return subscribed()->m_qelDev->m_stKivDev; }, {3, 4, 5, 6, 7}},
      {"connection", CONNECTION, [&] { return subscribed()->m_stKivProp; }, {2, 3, 4, 5, 6}},
  };
  for (const auto& c : cases) {
    for (bool on : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (on ? " on" : " off"));
      TearDown();
      SetUp();
      element("D.a", DPELEMENT_INT);
      element("D.c", DPELEMENT_INT);
      address("D.a", "PS1$Acq$a", 2003, 4, 1000);
      address("D.c", "PS2$Acq$c", 1003);
      std::ostringstream mask;
      // ALL is 0x3b0000; with the device category off, for example, the mask is 0x2b0000, and
      // every other category stays on.
      mask << "-m 0x" << std::hex << (on ? ALL : ALL & ~c.category);
      theRsrc.setArgs(mask.str().c_str());
      std::vector<double> rows;
      run(110, [&](uint64_t turn) {
        queuedThenRead();
        if (turn < 110) return;
        // Rows are sampled once, at turn 110, after that turn's read.
        for (int row : c.rows) rows.push_back(c.block()->current(row));
      });
      ASSERT_EQ(rows.size(), c.rows.size());
      // With the category on at least one sampled row is non-zero; with it off every sampled row
      // stays 0.
      EXPECT_EQ(std::any_of(rows.begin(), rows.end(), [](double row) { return row != 0.0; }), on);
    }
  }
}

TEST_F(Queries, WatchdogPropertiesStayWhileTheirMethodSaysSo) {
  // Over 250 turns a watchdog whose method keeps the property is checked three times; one that
  // drops it or throws is checked once.
  const struct {
    const char* name;
    std::function<void()> script;
    int checks;
    bool warned;
  } cases[] = {
      {"keeps", [] {}, 3, false},
      {"drops", [] { ZavoSim::setWatchdogKeeps("PS1", false); }, 1, false},
      {"throws", [] { ZavoSim::failOperation("apm::watchdog", "PS1", SimFailure::Ex, "gone", 1); }, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    element("D.a", DPELEMENT_INT);
    address("D.a", "PS1$Acq$a", 1003);
    ZavoSim::registerWatchdog("PS1", "Acq");
    c.script();
    const std::string out = printed([] { run(250); });
    EXPECT_EQ(calls("apm::watchdog"), c.checks);
    // Only the throwing method prints the popWatchdogReq warning, and only then does D.a receive a
    // record, its invalid value.
    EXPECT_EQ(out.find("qelConn::popWatchdogReq - gone on PS1$Acq") != std::string::npos, c.warned) << out;
    // The failing method's values are invalid.
    EXPECT_EQ(deliveredTo("D.a").size(), c.warned ? 1u : 0u);
  }
}

}  // namespace
