/*
 * Tests one qelConn at a time on a ConnFixture. It covers the retry-period gate over PlatformClock
 * and its doubling up to theRsrc.m_cfgMaxTime, and how subscribe and unsubscribe requests fill
 * theSubscr and theUnsubscr. Further tests count mappings by source type, check that invalidation
 * queues one invalid property and read the statistics block's output. The last tests check what
 * destruction frees and which access methods qelDrvManager lists for an identifier. Connections
 * come from registered, or from unregistered in an owning pointer the test itself resets.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConnFixture.h"
#include "qelDrvManager.h"

namespace {

using qelConnTest = ConnFixture;

// withinPeriod returns false when an attempt may go ahead and then stamps the time; it returns
// true until m_Period, 1000 here, has passed since that stamp. The first call is allowed.
TEST_F(qelConnTest, RetryPeriodGateOverTheClock) {
  const auto conn = unregistered("D", "P");
  EXPECT_EQ(conn->m_Period, 1000);
  EXPECT_FALSE(conn->withinPeriod());
  EXPECT_TRUE(conn->withinPeriod());
  PlatformClock::advance(999);
  EXPECT_TRUE(conn->withinPeriod());
  PlatformClock::advance(1);
  EXPECT_FALSE(conn->withinPeriod());
  // That attempt was stamped: the next period starts with it.
  EXPECT_TRUE(conn->withinPeriod());
}

TEST_F(qelConnTest, PeriodDoublesUpToTheMaximum) {
  const auto conn = unregistered("D", "P");
  // Each call doubles the period: 1000 becomes 2000, while 40000 would become 80000 but is capped
  // at the default maximum of 60000.
  conn->adjustPeriod();
  EXPECT_EQ(conn->m_Period, 2000);
  conn->m_Period = 40000;
  conn->adjustPeriod();
  EXPECT_EQ(conn->m_Period, 60000);
  conn->adjustPeriod();
  EXPECT_EQ(conn->m_Period, 60000);
  // Periods a configuration may give, up to the largest: doubling stops at the maximum.
  theRsrc.m_cfgMaxTime = INT64_MAX;
  // Doubling 2^62 would overflow int64_t; the result is clamped to the maximum instead.
  conn->m_Period = INT64_MAX / 2 + 1;
  conn->adjustPeriod();
  EXPECT_EQ(conn->m_Period, INT64_MAX);
  // INT64_MAX / 2 is 2^62 − 1, and doubling it gives 2^63 − 2, that is INT64_MAX − 1, which is
  // just below the cap.
  conn->m_Period = INT64_MAX / 2;
  conn->adjustPeriod();
  EXPECT_EQ(conn->m_Period, INT64_MAX - 1);
}

TEST_F(qelConnTest, SubscriptionRequestsQueueAgainOnlyTheFirstEntry) {
  qelConn* first = registered("D", "P1");
  qelConn* second = registered("D", "P2");
  first->subscribe();
  second->subscribe();
  // The repeat request from second, which is already queued behind the first entry, adds nothing
  // to theSubscr.
  second->subscribe();
  EXPECT_EQ(theSubscr.len(), 2);
  // first holds the first entry, yet its new request is queued again at the end.
  first->subscribe();
  ASSERT_EQ(theSubscr.len(), 3);
  EXPECT_EQ(theSubscr[2], first);

  // Unsubscribing with true marks the connection for reconnection; the queue does not merge
  // entries, so second's two requests and first's give 3 entries.
  second->unsubscribe(true);
  EXPECT_TRUE(second->m_ReconnRequest);
  first->unsubscribe(true);
  second->unsubscribe(false);
  EXPECT_EQ(theUnsubscr.len(), 3);
  EXPECT_FALSE(second->m_ReconnRequest);
  // The subscription asked for must follow the waiting unsubscription.
  second->subscribe();
  EXPECT_TRUE(second->m_ReconnRequest);
  theUnsubscr.clear();
  theSubscr.clear();
  second->subscribe();
  EXPECT_FALSE(second->m_ReconnRequest);
}

TEST_F(qelConnTest, CountsMappingsBySourceType) {
  qelConn* conn = registered("D", "P");
  map(*conn, "a", 0);
  map(*conn, "b", 1);
  map(*conn, "c", 0);
  // hasConnections counts the mappings of the given source type, and a type with none gives 0.
  EXPECT_EQ(conn->hasConnections(0), 2);
  EXPECT_EQ(conn->hasConnections(1), 1);
  EXPECT_EQ(conn->hasConnections(2), 0);
}

TEST_F(qelConnTest, InvalidationWithoutMappingsQueuesNothing) {
  registered("D", "P")->invalidate();
  EXPECT_EQ(theReceiver.len(), 0);
}

TEST_F(qelConnTest, InvalidationNamesEachTagOnceWithoutQualifiers) {
  qelConn* conn = registered("D", "P");
  // The keys "tg:0", "tg:1" and "tg" all name the tag "tg" once their qualifier is stripped, so
  // one property with just two tags is queued.
  for (const char* key : {"tg:0", "tg:1", "tg", "other"}) map(*conn, key);
  conn->invalidate();
  ASSERT_EQ(theReceiver.len(), 1);
  ASSERT_EQ(conn->m_Receiver.len(), 1);
  const qelProp* prop = conn->m_Receiver[0];
  EXPECT_TRUE(prop->dpeInvalid);
  EXPECT_EQ(prop->conn(), conn);
  ASSERT_EQ(prop->kivTags.len(), 2);
  for (const char* name : {"tg", "other"}) {
    const qelTag* tag = prop->kivTags.get(name);
    EXPECT_STREQ(tag->name, name);
    EXPECT_FALSE(tag->valid);
    EXPECT_EQ(tag->data.type, 1000);
    EXPECT_EQ(tag->data.size, 0);
  }
}

TEST_F(qelConnTest, StatisticsBlockIsNamedWithoutTheDevice) {
  qelConn* conn = registered("D", "P");
  // The block is named from the property and m_Cycle alone, "P:::C", without the device "D".
  conn->m_Cycle = common::strdup("C");
  conn->createStatistics();
  ASSERT_NE(conn->m_stKivProp, nullptr);
  theRsrc.setArgs("-m 200000");
  // The two values on row 5 add up to the 7 shown as data received, and the value on row 6 is the
  // error count; set(true) marks the block as waiting to be shown.
  conn->m_stKivProp->set(3.0, 5);
  conn->m_stKivProp->set(4.0, 5);
  conn->m_stKivProp->set(1.0, 6);
  conn->m_stKivProp->set(true);
  ::testing::internal::CaptureStdout();
  conn->m_stKivProp->show();
  const std::string shown = ::testing::internal::GetCapturedStdout();
  // Restores the mask so that later tests show nothing.
  theRsrc.setArgs("-m 0");
  EXPECT_NE(shown.find("PROPERTY: P:::C"), std::string::npos) << shown;
  const size_t received = shown.find("\t          data received: 7\n");
  const size_t errors = shown.find("\t    send/receive errors: 1\n");
  EXPECT_NE(received, std::string::npos) << shown;
  EXPECT_NE(errors, std::string::npos) << shown;
  EXPECT_LT(received, errors);
}

// Run under LeakSanitizer: the connection frees its context, acquisition
// object, mappings, statistics block and the properties still queued.
TEST_F(qelConnTest, DestructionFreesWhatItOwns) {
  auto conn = unregistered("D", "P");
  conn->m_qelContext = common::strdup("ctx");
  conn->m_Cycle = common::strdup("C");
  map(*conn, "a");
  conn->createStatistics();
  // These properties go straight into the connection's own lists rather than through the static
  // queues, so only its destructor can free them.
  conn->m_Receiver.add(new qelProp(conn.get(), false));
  conn->m_Sender.add(new qelProp(conn.get(), false));
  conn.reset();
}

TEST_F(qelConnTest, AccessMethodsOfAnIdentifierInConnectionOrder) {
  qelConn* first = registered("D", "P1");
  registered("D", "P2")->m_Apm->m_Id = 1;
  qelConn* third = registered("D", "P3");
  const qelDrvManager manager;
  // apms returns a new vector owned by the caller. It holds the access methods whose m_Id matches,
  // in connection order, so P2's method, set to 1, is left out.
  const std::unique_ptr<pvector<apm*>> methods(manager.apms(0));
  ASSERT_NE(methods, nullptr);
  EXPECT_EQ(*methods, (std::vector<apm*>{first->m_Apm, third->m_Apm}));
  const std::unique_ptr<pvector<apm*>> unused(manager.apms(7));
  ASSERT_NE(unused, nullptr);
  // An identifier no method has gives an empty vector, not null.
  EXPECT_EQ(unused->len(), 0);
}

}  // namespace
