// The receive, send and set-result queues of the connections.
#include <memory>
#include <mutex>

#include "DrvHooks.h"
#include "ManCommon.h"
#include "qelConn.h"
#include "qelHWService.h"

void qelConn::pushRecv(qelProp* prop) {
  std::unique_ptr<qelProp> owned(prop);
  qelConn* conn = prop->conn();
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  if (theService->recvInrange(nullptr) || conn->m_Receiver.len() == 0) {
    conn->m_Receiver.add(owned.get());
    owned.release();
    theReceiver.add(conn);
    return;
  }
  // In overflow a waiting connection keeps its count: the newest replaces the oldest.
  conn->m_Receiver.rm(0);
  conn->m_Receiver.add(owned.release());
}

qelProp* qelConn::popRecv(int req_id) {
  qelConn* conn = theReceiver.get(req_id);
  if (conn->m_Receiver.len() == 0) throw 0;
  return conn->m_Receiver.first();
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
  if (theSender.len() == 0) return nullptr;
  qelConn* conn = theSender.first();
  return conn->m_Sender.len() > 0 ? conn->m_Sender.first() : nullptr;
}

void qelConn::pushSendResult(const char* result) {
  std::unique_ptr<char[]> copy(common::strdup(result != nullptr ? result : ""));
  std::lock_guard<qelMutex> lock(mtxPvssAccess);
  theKivSetReply.add(copy.get());
  copy.release();
}

CharString qelConn::popSendResult() {
  std::lock_guard<qelMutex> lock(mtxPvssAccess);
  // The guard releases pvssLock as the condition leaves.
  if (theKivSetReply.len() == 0) throw 0;
  const std::unique_ptr<char[]> text(theKivSetReply.first());
  return CharString(text.get());
}
