// The driver's queues read from a position: order, ownership and what is
// queued while they are drained.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ConnFixture.h"
#include "DrvHooks.h"
#include "ManVector.h"
#include "ZavoSim.h"
#include "qelQueueFront.h"
#include "qelSubscriber.h"

namespace {

using Props = std::vector<const qelProp*>;

class qelQueueFrontTest : public ConnFixture {
 protected:
  // A new property of `conn`, queued with `push`; the test keeps its address.
  static const qelProp* queued(void (*push)(qelProp*), qelConn* conn) {
    auto* prop = new qelProp(conn, false);
    push(prop);
    return prop;
  }
};

// Writes queued while the sender drains go out after those before them; what
// was not taken when the connections go is freed with them (ASan: once).
TEST_F(qelQueueFrontTest, SendQueueKeepsOrderWhileWritesArrive) {
  qelConn* a = registered("D", "A");
  qelConn* b = registered("D", "B");
  Props pushed;
  std::vector<std::unique_ptr<qelProp>> sent;
  for (int round = 0; round < 40; ++round) {
    pushed.push_back(queued(qelConn::pushSend, round % 3 == 0 ? b : a));
    pushed.push_back(queued(qelConn::pushSend, a));
    // One taken per two queued: the taken front and the waiting rest grow together.
    sent.push_back(std::unique_ptr<qelProp>(qelConn::popSend()));
  }
  for (int i = 0; i < 20; ++i) sent.push_back(std::unique_ptr<qelProp>(qelConn::popSend()));
  Props order;
  for (const auto& prop : sent) order.push_back(prop.get());
  EXPECT_EQ(order, Props(pushed.begin(), pushed.begin() + 60));
  // The rest stays queued: the connections free it.
}

// Set results queued meanwhile are taken in order; an empty list raises.
TEST_F(qelQueueFrontTest, SetResultsKeepOrderWhileResultsArrive) {
  std::vector<std::string> taken;
  int next = 0;
  for (int round = 0; round < 30; ++round) {
    qelConn::pushSendResult(std::to_string(next++).c_str());
    qelConn::pushSendResult(std::to_string(next++).c_str());
    taken.push_back(qelConn::popSendResult().c_str());
  }
  for (;;) {
    try {
      taken.push_back(qelConn::popSendResult().c_str());
    } catch (int) {
      break;
    }
  }
  std::vector<std::string> expected;
  for (int i = 0; i < next; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(taken, expected);
  EXPECT_EQ(theKivSetReply.len(), 0);
}

// In overflow the oldest property still waiting is replaced, not a slot that
// a turn already took; the turn's later entries get the rest in order.
TEST_F(qelQueueFrontTest, OverflowReplacesTheOldestWaitingBehindTakenOnes) {
  theRsrc.m_cfgMaxRecvSz = 2;
  qelConn* conn = registered("D", "P");
  const qelProp* first = queued(qelConn::pushRecv, conn);
  queued(qelConn::pushRecv, conn);
  const qelProp* third = queued(qelConn::pushRecv, conn);
  // A turn whose snapshot saw only the first entry.
  std::unique_ptr<qelProp> taken;
  {
    std::lock_guard<qelMutex> lock(mtxKivAccess);
    taken.reset(qelConn::popRecv(0));
    theReceiver.clear(0, 1);
  }
  EXPECT_EQ(taken.get(), first);
  theRsrc.m_cfgMaxRecvSz = 1;
  const qelProp* fourth = queued(qelConn::pushRecv, conn);
  EXPECT_FALSE(theService->m_RecvInrange);
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  ASSERT_EQ(theReceiver.len(), 2);
  const std::unique_ptr<qelProp> second(qelConn::popRecv(0));
  const std::unique_ptr<qelProp> last(qelConn::popRecv(1));
  EXPECT_EQ(second.get(), third);
  EXPECT_EQ(last.get(), fourth);
  EXPECT_THROW(qelConn::popRecv(0), int);
}

// A vector emptied by other means and filled again is read from its start.
TEST(qelQueueFront, VectorEmptiedByOtherMeansIsReadFromItsStart) {
  int values[4] = {};
  ivector<int*> queue;
  for (int& value : values) queue.add(&value);
  qelQueueFront<int> front;
  EXPECT_EQ(front.take(queue), &values[0]);
  queue.clear();
  queue.add(&values[2]);
  queue.add(&values[3]);
  EXPECT_EQ(front.waiting(queue), 2);
  EXPECT_EQ(front.take(queue), &values[2]);
}

// An access method that queues further connections for subscription while
// the pass runs, as the main thread does when addresses arrive.
class RequestingApm : public IdleApm {
 public:
  explicit RequestingApm(std::vector<qelConn*> requests) : IdleApm(0), requests_(std::move(requests)) {}
  void monitorOn(qelHandler&, const imapHw2Kiv*) override {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    for (qelConn* conn : requests_) conn->subscribe();
    requests_.clear();
  }

 private:
  std::vector<qelConn*> requests_;
};

class SubscriptionPass : public qelQueueFrontTest {
 protected:
  void SetUp() override {
    qelQueueFrontTest::SetUp();
    ZavoSim::reset();
    for (const char* property : {"P0", "P1", "P2", "P3", "P4", "P5"}) {
      ZavoSim::addProperty("D", property, 3600000);
      qelConn* conn = registered("D", property);
      map(*conn, "tg");
      conns_.push_back(conn);
    }
  }

  void TearDown() override {
    qelQueueFrontTest::TearDown();
    ZavoSim::reset();
  }

  static void subscribe(qelConn* conn) {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    conn->subscribe();
  }

  std::vector<qelConn*> conns_;
};

// Connections within their retry period stay in queue order, and requests
// made during the pass are neither lost nor doubled: one for a connection
// already done is queued again, one for a connection still waiting is not.
TEST_F(SubscriptionPass, KeepsWaitingEntriesAndRequestsMadeMeanwhile) {
  for (qelConn* conn : conns_) subscribe(conn);
  for (int waiting : {1, 4}) conns_[waiting]->m_lastTrans = START_MS;
  // When conns_[2] is subscribed, conns_[0] is done, conns_[1] is the first
  // entry and conns_[4] and conns_[5] wait behind it.
  conns_[2]->replaceAccess(new RequestingApm({conns_[0], conns_[1], conns_[4], conns_[5]}));
  qelSubscriber(*theService).turn();
  // conns_[0] comes back at the end, where its retry period keeps it.
  std::vector<qelConn*> expected{conns_[1], conns_[4], conns_[0], conns_[1]};
  EXPECT_EQ(theSubscr, expected);
  for (int i : {0, 2, 3, 5}) EXPECT_NE(conns_[i]->m_Handle, nullptr) << i;
  for (int i : {0, 1, 4}) subscribe(conns_[i]);
  EXPECT_EQ(theSubscr, expected);
  // conns_[3] was done; another connection now holds its old position.
  subscribe(conns_[3]);
  expected.push_back(conns_[3]);
  EXPECT_EQ(theSubscr, expected);
}

// The entries a pass left are compacted to the front: in the next pass a
// request for a connection that waits behind the first entry, made once
// entries before it are done, is not queued a second time.
TEST_F(SubscriptionPass, RequestsInTheNextPassSeeTheCompactedQueue) {
  ZavoSim::addProperty("D", "P6", 3600000);
  conns_.push_back(registered("D", "P6"));
  map(*conns_.back(), "tg");
  for (qelConn* conn : conns_) subscribe(conn);
  for (int waiting : {3, 4, 5, 6}) conns_[waiting]->m_lastTrans = steadyTimeMs();
  // Asked while conns_[0] and conns_[1] are done and conns_[6] waits.
  conns_[2]->replaceAccess(new RequestingApm({conns_[6]}));
  qelSubscriber(*theService).turn();
  ASSERT_EQ(theSubscr, (std::vector<qelConn*>{conns_[3], conns_[4], conns_[5], conns_[6]}));
  // Next pass, a period later: conns_[3] and conns_[5], tried just now, still
  // wait; conns_[4] is done when conns_[6] asks for conns_[5].
  PlatformClock::advance(theRsrc.m_cfgMinTime);
  for (int waiting : {3, 5}) conns_[waiting]->m_lastTrans = steadyTimeMs();
  conns_[6]->replaceAccess(new RequestingApm({conns_[5]}));
  qelSubscriber(*theService).turn();
  EXPECT_EQ(theSubscr, (std::vector<qelConn*>{conns_[3], conns_[5]}));
}

// An access method that notes each connection whose subscription it ends
// and, for the one it is given requests, asks for unsubscriptions and a
// subscription at that moment, as the main thread and the library do
// meanwhile; it notes whether the subscription was told to follow. Each
// connection it asks to unsubscribe holds a subscription again, so that its
// ending reaches the library.
class UnsubscribingApm : public IdleApm {
 public:
  UnsubscribingApm(std::vector<std::string>& ended, std::vector<qelConn*> unsubscriptions = {},
                   qelConn* subscription = nullptr)
      : IdleApm(0),
        ended_(ended),
        unsubscriptions_(std::move(unsubscriptions)),
        subscription_(subscription) {}
  void monitorOff(qelHandler& handle, const imapHw2Kiv*) override {
    ended_.push_back(handle.m_Property);
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    for (qelConn* conn : unsubscriptions_) {
      conn->m_Subscribed = true;
      conn->unsubscribe(false);
    }
    unsubscriptions_.clear();
    if (subscription_ == nullptr) return;
    subscription_->subscribe();
    renewed = subscription_->m_ReconnRequest;
    subscription_ = nullptr;
  }
  bool renewed = false;

 private:
  std::vector<std::string>& ended_;
  std::vector<qelConn*> unsubscriptions_;
  qelConn* subscription_;
};

// Requests made once the entries before them have left the queue: the entry
// being ended is queued again, one waiting behind it is not, one already
// ended is; a subscription asked for a waiting one follows it.
TEST_F(SubscriptionPass, UnsubscriptionRequestsAfterEarlierEntriesLeft) {
  std::vector<std::string> ended;
  auto* requesting = new UnsubscribingApm(ended, {conns_[2], conns_[3], conns_[0]}, conns_[3]);
  for (int i : {0, 1, 3}) conns_[i]->replaceAccess(new UnsubscribingApm(ended));
  conns_[2]->replaceAccess(requesting);
  {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    for (int i : {0, 1, 2, 3}) {
      conns_[i]->m_Subscribed = true;
      conns_[i]->unsubscribe(false);
    }
  }
  qelSubscriber(*theService).turn();
  EXPECT_EQ(ended, (std::vector<std::string>{"P0", "P1", "P2", "P3", "P2", "P0"}));
  EXPECT_TRUE(requesting->renewed);
  EXPECT_EQ(theUnsubscr.len(), 0);
  ASSERT_GT(theSubscr.len(), 0);
  EXPECT_EQ(theSubscr[0], conns_[3]);
}

}  // namespace
