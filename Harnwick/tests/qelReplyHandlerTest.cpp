// What the reply handler makes of each callback of the client library.
#include <gtest/gtest.h>

#include <string>

#include "ManLog.h"
#include "RegisteredConnFixture.h"
#include "kivData.h"
#include "kivException.h"
#include "qelReplyHandler.h"

namespace {

using ReplyHandler = RegisteredConnFixture;

// Each case rebuilds the fixture and a kivData with `good` Int entries tg0, tg1, … and, if `bad`,
// one more entry "bad" that is expected not to convert. handleReply must queue only the converted
// entries, log the failed one and count it. For example, in "bad entry" one Int and "bad" give the
// queue "tg0 ", the failure line, and 1 in connRow(6) and deviceRow(7).
TEST_F(ReplyHandler, RepliesBecomeProperties) {
  const struct {
    const char* name;
    bool bad;            // with an entry that does not convert
    int good;            // Int entries
    const char* queued;  // null: nothing queued
  } cases[] = {
      {"empty", false, 0, nullptr},
      {"two", false, 2, "tg0 tg1 "},
      {"bad entry", true, 1, "tg0 "},
      {"only bad", true, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One TEST_F runs every case, so TearDown and SetUp give each case the clean fixture a
    // separate test would get.
    TearDown();
    SetUp();
    kivData data;
    for (int i = 0; i < c.good; ++i) data.insert(("tg" + std::to_string(i)).c_str(), int32_t{i});
    if (c.bad) data.newEntry("bad");
    const std::string out = printed([&] { conn_->m_Reply->handleReply(NoRequest(), data); });
    // When no entry converts, nothing at all may reach the receiver, not even an empty batch.
    if (c.queued != nullptr) {
      expectQueued(c.queued, false);
    } else {
      EXPECT_EQ(theReceiver.len(), 0);
    }
    EXPECT_EQ(out.find("qelReplyHandler::handleReply: failure on D$P$bad") != std::string::npos, c.bad)
        << out;
    // Row 0 counts the reply even when it is empty; row 1 counts only the entries that converted.
    EXPECT_EQ(serviceRow(0), 1.0);
    EXPECT_EQ(serviceRow(1), c.good);
    EXPECT_EQ(connRow(5), 1.0);
    EXPECT_EQ(connRow(6), c.bad ? 1.0 : 0.0);
    EXPECT_EQ(deviceRow(6), 1.0);
    EXPECT_EQ(deviceRow(7), c.bad ? 1.0 : 0.0);
  }
}

// With s_Exit set, every callback returns without queuing, unsubscribing or counting, so rows 0 to
// 5 of the service block stay at 0.
TEST_F(ReplyHandler, NothingAfterExit) {
  s_Exit = true;
  kivData data;
  data.insert("tg", int32_t{1});
  conn_->m_Reply->handleReply(NoRequest(), data);
  conn_->m_Reply->disconnected(NoRequest());
  conn_->m_Reply->reconnected(NoRequest());
  EXPECT_EQ(theReceiver.len(), 0);
  EXPECT_EQ(theUnsubscr.len(), 0);
  for (int row = 0; row < 6; ++row) EXPECT_EQ(serviceRow(row), 0.0) << row;
}

// Write results become set results only for a connection with an output;
// a failure always invalidates.
TEST_F(ReplyHandler, WriteResults) {
  // Only direction 2 counts as having no output. Directions 1 and 5 must both turn done and
  // handleError into set results.
  for (uint8_t direction : {uint8_t{2}, uint8_t{1}, uint8_t{5}}) {
    SCOPED_TRACE(int{direction});
    TearDown();
    SetUp();
    mapping_->m_hwDir = direction;
    const bool output = direction != 2;
    // done runs before handleError, so an output connection records its two set results in that
    // order: ok, then refused.
    conn_->m_Reply->done(NoRequest());
    const std::string out =
        printed([&] { conn_->m_Reply->handleError(NoRequest(), kivException("refused")); });
    EXPECT_NE(out.find("(ERRO"), std::string::npos);
    EXPECT_NE(out.find("kivHandle: D$P - refused"), std::string::npos) << out;
    ASSERT_EQ(theKivSetReply.len(), output ? 2 : 0);
    if (output) {
      EXPECT_STREQ(theKivSetReply.get(0), "kivHandle: D$P - ok");
      EXPECT_STREQ(theKivSetReply.get(1), "kivHandle: D$P - refused");
    }
    // The invalidation is queued whatever the direction.
    expectQueued("tg! ", true);
  }
}

// When m_cfgMonitorOnDiscon is true, a disconnection also unsubscribes once and asks for a
// reconnection; otherwise it only invalidates and counts.
TEST_F(ReplyHandler, DisconnectionInvalidatesAndMayUnsubscribe) {
  for (bool monitorOff : {true, false}) {
    SCOPED_TRACE(monitorOff);
    TearDown();
    SetUp();
    theRsrc.m_cfgMonitorOnDiscon = monitorOff;
    conn_->m_Reply->disconnected(NoRequest());
    expectQueued("tg! ", true);
    EXPECT_EQ(theUnsubscr.len(), monitorOff ? 1 : 0);
    EXPECT_EQ(conn_->m_ReconnRequest, monitorOff);
    EXPECT_EQ(serviceRow(4), 1.0);
    // The clock has not moved since SetUp, so the recorded disconnection time is START_MS.
    EXPECT_EQ(connRow(3), static_cast<double>(START_MS));
    EXPECT_EQ(connRow(6), 1.0);
    EXPECT_EQ(deviceRow(4), static_cast<double>(START_MS));
    EXPECT_EQ(deviceRow(7), 1.0);
  }
}

TEST_F(ReplyHandler, ReconnectionLocksTheWorkProcedure) {
  conn_->m_Reply->reconnected(NoRequest());
  EXPECT_TRUE(theService->isWorkProcLocked());
  EXPECT_EQ(serviceRow(5), 1.0);
  EXPECT_EQ(connRow(2), static_cast<double>(START_MS));
  EXPECT_EQ(deviceRow(3), static_cast<double>(START_MS));
}

}  // namespace
