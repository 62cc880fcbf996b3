// The receive, send and set-result queues of the connections.
#include <memory>
#include <mutex>

#include "DrvHooks.h"
#include "ManCommon.h"
#include "qelConn.h"
#include "qelHWService.h"

namespace {

// Read positions of theSender (kivLock) and theKivSetReply (pvssLock).
qelQueueFront<qelConn> g_SenderFront;
qelQueueFront<char> g_SetReplyFront;

}  // namespace

void qelConn::pushRecv(qelProp* prop) {
  std::unique_ptr<qelProp> owned(prop);
  qelConn* conn = prop->conn();
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  if (theService->recvInrange(nullptr) || conn->m_RecvFront.waiting(conn->m_Receiver) == 0) {
    conn->m_Receiver.add(owned.get());
    owned.release();
    theReceiver.add(conn);
    return;
  }
  // In overflow a waiting connection keeps its count: the newest replaces the
  // oldest, taken at the front so that the others do not move.
  const std::unique_ptr<qelProp> oldest(conn->m_RecvFront.take(conn->m_Receiver));
  conn->m_Receiver.add(owned.release());
}

qelProp* qelConn::popRecv(int req_id) {
  qelConn* conn = theReceiver.get(req_id);
  return conn->m_RecvFront.take(conn->m_Receiver);
}

void qelConn::pushSend(qelProp* prop) {
  std::unique_ptr<qelProp> owned(prop);
  qelConn* conn = prop->conn();
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  conn->m_Sender.add(owned.get());
  owned.release();
  theSender.add(conn);
}

qelProp* qelConn::popSend() {
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  if (g_SenderFront.waiting(theSender) == 0) return nullptr;
  qelConn* conn = g_SenderFront.take(theSender);
  return conn->m_SendFront.waiting(conn->m_Sender) > 0 ? conn->m_SendFront.take(conn->m_Sender) : nullptr;
}

void qelConn::pushSendResult(const char* result) {
  std::unique_ptr<char[]> copy(common::strdup(result != nullptr ? result : ""));
  std::lock_guard<qelMutex> lock(mtxPvssAccess);
  theKivSetReply.add(copy.get());
  copy.release();
}

CharString qelConn::popSendResult() {
  std::lock_guard<qelMutex> lock(mtxPvssAccess);
  // With none waiting the integer 0 leaves, and the guard releases pvssLock.
  const std::unique_ptr<char[]> text(g_SetReplyFront.take(theKivSetReply));
  return CharString(text.get());
}
