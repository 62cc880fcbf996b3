// The sender thread's work: hands the first queued item, once its first file is
// complete, to the plug-in's network object, turns the outcome into the item's send
// status and replies, and backs off after failures.
#pragma once

#include <atomic>
#include <cstdint>

#include "ManSendQueue.h"
#include "yundlib.h"

class ManSender {
 public:
  static constexpr int32_t FIRST_BACKOFF_MS = 1000;
  static constexpr int32_t MAX_BACKOFF_MS = 32000;
  static constexpr int32_t IDLE_MS = 10;
  static constexpr int32_t AFTER_SEND_MS = 100;

  // `managerState`: the sender pauses while the manager is suspended.
  ManSender(ManSendQueue& queue, oManNet& net, const std::atomic<int32_t>& managerState)
      : m_Queue(queue), m_Net(net), m_ManagerState(managerState) {}

  // Sends until the stop flag is set; sleeps through ManTime's sleep.
  void run();
  // One send of an item that is marked as being sent: its replies and status time
  // are written, then its final status is published. Nothing the plug-in throws
  // escapes: an unexpected exception is a request to suspend. Returns the status.
  int32_t send(oManParser& item, bool verbose, int32_t backoffMs);

 private:
  ManSendQueue& m_Queue;
  oManNet& m_Net;
  const std::atomic<int32_t>& m_ManagerState;
};
