/*
 * Stress-tests the static queues while other threads fill them. Producer threads push received
 * properties or invalidate connections, or they push sends and set results; meanwhile the test
 * thread drains the queues as the work procedure does. workProcTurn takes the receive entries
 * under the platform lock and kivLock, and after each turn it drops one mapping, so invalidations
 * overlap with mappings going away. The checks are made only after every producer has joined, on
 * counts, emptiness and per-producer order.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ConnFixture.h"
#include "DrvHooks.h"
#include "dpePvssLock.h"

namespace {

using qelConnThreads = ConnFixture;

// Producer p uses connection (p + i) % CONNECTIONS, so every connection gets deliveries from every
// producer.
constexpr int CONNECTIONS = 8;
constexpr int PRODUCERS = 4;
constexpr int DELIVERIES = 2000;

// Takes every waiting property as the work procedure does and drops one
// mapping, as a removed address does; returns the number of properties taken.
int workProcTurn(std::vector<qelConn*>& conns, int turn) {
  // The platform lock stays held for the whole turn, including the mapping removal after
  // kivUnlock.
  dpePvssLock platform;
  kivLock();
  // n is read once; entries that arrive during the loop stay for the next turn.
  const int n = theReceiver.len();
  int taken = 0;
  for (int i = 0; i < n; ++i) {
    try {
      delete qelConn::popRecv(i);
      ++taken;
    } catch (int) {
      // Its connection's property went with an earlier entry.
    }
  }
  // Removes only the n entries read, so entries pushed meanwhile are kept.
  theReceiver.clear(0, n);
  kivUnlock();
  qelConn* conn = conns[turn % CONNECTIONS];
  // One mapping per turn, with connections taken in turn order, so a connection loses its 50
  // mappings over about 400 turns.
  if (conn->m_hwMaps.len() > 0) conn->m_hwMaps.rm(0);
  return taken;
}

TEST_F(qelConnThreads, LibraryThreadsPushAndInvalidateWhileMappingsGo) {
  std::vector<qelConn*> conns;
  for (int c = 0; c < CONNECTIONS; ++c) {
    qelConn* conn = registered("D", ("P" + std::to_string(c)).c_str());
    // Fifty tags per connection give invalidate something to name for most of the run.
    for (int t = 0; t < 50; ++t) map(*conn, ("tag" + std::to_string(t) + ":0").c_str());
    conns.push_back(conn);
  }
  std::atomic<int> running{PRODUCERS};
  std::atomic<int> produced{0};
  std::vector<std::thread> producers;
  for (int p = 0; p < PRODUCERS; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < DELIVERIES; ++i) {
        qelConn* conn = conns[(p + i) % CONNECTIONS];
        // Every tenth delivery invalidates instead of pushing: each producer invalidates 200 times
        // and pushes 1800 properties.
        if (i % 10 == 0) {
          conn->invalidate();
        } else {
          qelConn::pushRecv(new qelProp(conn, false));
          ++produced;
        }
      }
      --running;
    });
  }
  int taken = 0;
  // The loop turns as long as any producer is still running.
  for (int turn = 0; running > 0; ++turn) taken += workProcTurn(conns, turn);
  for (std::thread& producer : producers) producer.join();
  // A last turn after the joins takes what was pushed after the loop's final turn.
  taken += workProcTurn(conns, 0);
  // Invalidations queue properties that produced does not count, so taken may exceed it.
  EXPECT_GE(taken, produced.load());
  EXPECT_EQ(theReceiver.len(), 0);
  for (qelConn* conn : conns) EXPECT_EQ(conn->m_Receiver.len(), 0);
}

// Writes and set results queued by several threads while one thread takes
// them: each is taken once, and one thread's results in its order.
TEST_F(qelConnThreads, SendAndSetResultQueuesDrainWhileThreadsFillThem) {
  std::vector<qelConn*> conns;
  for (int c = 0; c < CONNECTIONS; ++c) conns.push_back(registered("D", ("P" + std::to_string(c)).c_str()));
  std::atomic<int> running{PRODUCERS};
  std::vector<std::thread> producers;
  for (int p = 0; p < PRODUCERS; ++p) {
    producers.emplace_back([&, p] {
      for (int i = 0; i < DELIVERIES; ++i) {
        qelConn::pushSend(new qelProp(conns[(p + i) % CONNECTIONS], false));
        qelConn::pushSendResult((std::to_string(p) + " " + std::to_string(i)).c_str());
      }
      --running;
    });
  }
  int sends = 0;
  std::vector<int> nextResult(PRODUCERS, 0);
  bool inOrder = true;
  for (bool last = false; !last;) {
    // running is read before the queues are drained, so the pass that sees 0 starts after every
    // push and drains everything.
    last = running == 0;
    while (std::unique_ptr<qelProp> prop{qelConn::popSend()}) ++sends;
    for (;;) {
      int producer = 0;
      int index = 0;
      try {
        // Each result reads "producer index"; popSendResult throws an int when the queue is empty,
        // which ends the inner loop.
        std::istringstream(qelConn::popSendResult().c_str()) >> producer >> index;
      } catch (int) {
        break;
      }
      // Each producer's index must equal the number of its results seen so far, which checks its
      // own order.
      inOrder = inOrder && index == nextResult[producer]++;
    }
  }
  for (std::thread& producer : producers) producer.join();
  EXPECT_EQ(sends, PRODUCERS * DELIVERIES);
  EXPECT_EQ(nextResult, std::vector<int>(PRODUCERS, DELIVERIES));
  EXPECT_TRUE(inOrder);
}

}  // namespace
