/*
 * Tests the static receive, send and set-result queues of qelConn on a ConnFixture with a freshly
 * reset Platform. The receive tests push properties with pushRecv and take them back as the work
 * procedure does: popRecv by entry index under kivLock, then one clear of theReceiver. They check
 * the overflow flag m_RecvInrange and the writes recvInrange makes to the zavo_QueueOverflow bit
 * element, read back from the platform's recorded requests. The send and set-result tests check
 * arrival order and what an empty queue gives. The last test runs start and stop in a child
 * process and reads the bound warning from its output.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "BitVar.hxx"
#include "ChildProcess.h"
#include "ConnFixture.h"
#include "DrvHooks.h"
#include "Platform.hxx"
#include "dpeIntern.h"

namespace {

class qelConnQueuesTest : public ConnFixture {
 protected:
  void SetUp() override {
    ConnFixture::SetUp();
    Platform::reset();
    // The overflow element is added only after Platform::reset, so each test starts with it as the
    // only element and no recorded requests; overflow_ owns its identifier.
    overflow_.ident = std::make_unique<DpIdentifier>(
        Platform::store().addElement("Harnwick.zavo_QueueOverflow", DPELEMENT_BIT));
  }

  void TearDown() override {
    Platform::reset();
    ConnFixture::TearDown();
  }

  // What the work procedure wrote to zavo_QueueOverflow, oldest first.
  static std::vector<bool> overflowWrites() {
    std::vector<bool> written;
    for (const DpRequest& request : Platform::requests()) {
      // Only Set requests count, and each of their values is read as a BitVar, the type of the one
      // element this fixture adds.
      if (request.kind != DpRequestKind::Set) continue;
      for (const auto& value : request.values) written.push_back(static_cast<const BitVar&>(*value).getValue());
    }
    return written;
  }

  // One property on each of `count` new connections.
  static void arriveOnNewConnections(int count) {
    // Each property goes to its own new connection, so no connection already has one waiting and
    // each call adds one entry to theReceiver: 101 calls give 101 entries.
    for (int i = 0; i < count; ++i) qelConn::pushRecv(new qelProp(registered("D", "P"), false));
  }

  // Takes the oldest `count` entries of theReceiver as the work procedure does.
  static void take(int count) {
    kivLock();
    // popRecv takes the index of an entry in theReceiver, and the entries are removed only
    // afterwards in one clear, so the indices stay valid throughout the loop.
    for (int i = 0; i < count; ++i) delete qelConn::popRecv(i);
    theReceiver.clear(0, count);
    kivUnlock();
  }

  // The properties waiting on `conn`, oldest first.
  static std::vector<qelProp*> waitingOn(const qelConn& conn) {
    std::vector<qelProp*> waiting;
    // Null slots are skipped, so the result lists only properties still waiting.
    for (qelProp* prop : conn.m_Receiver) {
      if (prop != nullptr) waiting.push_back(prop);
    }
    return waiting;
  }

  dpeIntern overflow_;
};

TEST_F(qelConnQueuesTest, ReceiveQueueOverflowsAbove101AndComesBackAt50) {
  theRsrc.m_cfgMaxRecvSz = 100;
  // With a bound of 100, the push that finds 100 waiting stays in range; only a push that finds
  // more than the bound waiting overflows.
  arriveOnNewConnections(101);
  EXPECT_TRUE(theService->m_RecvInrange);
  arriveOnNewConnections(1);  // the receive path sees 101 waiting: overflow
  EXPECT_FALSE(theService->m_RecvInrange);
  EXPECT_EQ(theReceiver.len(), 102);
  // recvInrange writes true once on entering overflow; the repeated calls below while still in
  // overflow write nothing more, as the final two-write check shows.
  EXPECT_FALSE(theService->recvInrange(&overflow_));
  // Still in overflow at the bound and down to one above its half.
  for (const int left : {100, 51}) {
    // Leaves exactly `left` entries: from 102 it takes 2, then 49.
    take(theReceiver.len() - left);
    EXPECT_FALSE(theService->recvInrange(&overflow_)) << left;
  }
  // Taking alone does not change m_RecvInrange; the flag comes back only when the next arrival
  // finds no more than half the bound, 50 of 100, waiting.
  take(1);  // 50 left: in range only for the next arrival
  EXPECT_FALSE(theService->m_RecvInrange);
  arriveOnNewConnections(1);
  EXPECT_TRUE(theService->recvInrange(&overflow_));
  EXPECT_EQ(overflowWrites(), (std::vector<bool>{true, false}));
}

TEST_F(qelConnQueuesTest, InOverflowAWaitingConnectionKeepsItsCount) {
  // Three pushes on one connection stay in range because the third finds only 2 waiting, which is
  // not above the bound of 2.
  theRsrc.m_cfgMaxRecvSz = 2;
  qelConn* waiting = registered("D", "waiting");
  std::vector<qelProp*> props;
  for (int i = 0; i < 4; ++i) props.push_back(new qelProp(waiting, false));
  qelConn::pushRecv(props[0]);
  qelConn::pushRecv(props[1]);
  qelConn::pushRecv(props[2]);
  EXPECT_TRUE(theService->m_RecvInrange);
  // This push finds 3 waiting and overflows. The connection drops its oldest property, props[0],
  // for the new one, so neither its count nor theReceiver grows.
  qelConn::pushRecv(props[3]);
  EXPECT_FALSE(theService->m_RecvInrange);
  EXPECT_EQ(waitingOn(*waiting), (std::vector<qelProp*>{props[1], props[2], props[3]}));
  EXPECT_EQ(theReceiver.len(), 3);

  qelConn* idle = registered("D", "idle");
  qelProp* first = new qelProp(idle, false);
  // A connection with nothing waiting still gets its property queued during overflow, so
  // theReceiver grows to 4.
  qelConn::pushRecv(first);
  EXPECT_EQ(waitingOn(*idle), (std::vector<qelProp*>{first}));
  EXPECT_EQ(theReceiver.len(), 4);
}

TEST_F(qelConnQueuesTest, ReceivedPropertiesLeaveOldestFirst) {
  qelConn* conn = registered("D", "P");
  qelProp* older = new qelProp(conn, false);
  qelProp* newer = new qelProp(conn, false);
  qelConn::pushRecv(older);
  qelConn::pushRecv(newer);
  kivLock();
  // popRecv(i) gives the oldest property waiting on the connection of entry i, whatever i is:
  // entry 1 gives the older one.
  const std::unique_ptr<qelProp> taken(qelConn::popRecv(1));
  const std::unique_ptr<qelProp> next(qelConn::popRecv(0));
  // A connection with nothing left throws an int, and so does an index outside theReceiver;
  // popRecv itself never shortens theReceiver, which still holds 2.
  EXPECT_THROW(qelConn::popRecv(0), int);
  EXPECT_THROW(qelConn::popRecv(2), int);
  kivUnlock();
  EXPECT_EQ(taken.get(), older);
  EXPECT_EQ(next.get(), newer);
  EXPECT_EQ(theReceiver.len(), 2);
}

TEST_F(qelConnQueuesTest, SendQueueGivesPropertiesInArrivalOrderThenNull) {
  qelConn* first = registered("D", "P1");
  qelConn* second = registered("D", "P2");
  qelProp* a = new qelProp(first, false);
  qelProp* b = new qelProp(second, false);
  qelConn::pushSend(a);
  qelConn::pushSend(b);
  for (qelProp* expected : {a, b}) {
    // Each popped property is now owned here and freed at the end of the iteration.
    const std::unique_ptr<qelProp> sent(qelConn::popSend());
    EXPECT_EQ(sent.get(), expected);
  }
  EXPECT_EQ(qelConn::popSend(), nullptr);
}

TEST_F(qelConnQueuesTest, SetResultsLeaveOldestFirstThenRaiseWithLockFree) {
  qelConn::pushSendResult("kivSet: D$P - ok");
  qelConn::pushSendResult("kivSet: D$P - failed");
  EXPECT_STREQ(qelConn::popSendResult().c_str(), "kivSet: D$P - ok");
  EXPECT_STREQ(qelConn::popSendResult().c_str(), "kivSet: D$P - failed");
  // An empty queue throws an int, and pvssLock must be left released on that throwing path.
  EXPECT_THROW(qelConn::popSendResult(), int);
  // Another thread gets the lock at once; a held lock would hang this test.
  std::thread([] {
    pvssLock();
    pvssUnlock();
  }).join();
}

TEST_F(qelConnQueuesTest, StartWarnsWhenTheBoundIsBelowFourPropertiesPerConnection) {
  // Three connections make the recommended bound 3 × 4 = 12, the figure in the warning text: 11
  // warns and 12 does not.
  for (int i = 0; i < 3; ++i) registered("D", "P");
  const std::string warning =
      ") qelHWService::start: cfgMaxRecvSz config item value is too small,\n"
      "\tit is strongly recommended to increase it up to 12 properties\n";
  for (const int32_t bound : {11, 12}) {
    theRsrc.m_cfgMaxRecvSz = bound;
    // Start and stop leave the exit flag set: they run in a child.
    const ChildResult child = runChild([] {
      theService->start();
      theService->stop();
    });
    EXPECT_TRUE(child.exitedWith(0)) << child.output;
    EXPECT_EQ(child.has("(WARN at "), bound == 11) << child.output;
    EXPECT_EQ(child.has(warning), bound == 11) << child.output;
  }
}

}  // namespace
