/*
 * Turns the library's reports on one connection into the driver's queues and statistics. Each
 * reply's convertible entries travel as one property onto the receive queue. Write completions and
 * failures become set results when a mapping is an output. Errors and disconnections invalidate
 * the connection's values.
 */
#include "qelReplyHandler.h"

#include <memory>
#include <mutex>
#include <optional>

#include "DrvHooks.h"
#include "ManClock.h"
#include "ManLog.h"
#include "ManLogLines.h"
#include "kivData.h"
#include "kivException.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"
#include "qelHWService.h"

namespace {

// Rows of the service's block "KIV handleReply statistics".
constexpr int RECEIVED_PROPS_ROW = 0;
constexpr int RECEIVED_TAGS_ROW = 1;
constexpr int MAX_TIME_ROW = 2;
constexpr int AVG_TIME_ROW = 3;
constexpr int DISCONNECTIONS_ROW = 4;
constexpr int RECONNECTIONS_ROW = 5;

// The per-connection rows are kept when either the property or the device category is on.
bool connectionRowsOn() {
  return theRsrc.isOn(STYP_QELPROP) || theRsrc.isOn(STYP_QELDEV);
}

}  // namespace

void qelReplyHandler::handleReply(const kivRequest&, const kivData& value) {
  if (s_Exit) return;
  // The clock is read for the statistics only: a reading per value shows in a busy delivery thread.
  const bool timed = theRsrc.isOn(STYP_QELREPLYHDL);
  const int64_t start = timed ? steadyTimeMs() : 0;
  auto prop = std::make_unique<qelProp>(m_pConn, false);
  const int failures = prop->addTags(value, "qelReplyHandler::handleReply: failure on ");
  // Counts the tags kept, not the entries received; a reply whose entries all fail to convert is
  // never pushed, and the unique pointer deletes it here.
  const int received = prop->kivTags.len();
  if (theRsrc.isOn(ITYP_QELGETSET_KIV)) {
    if (const std::optional<CharString> key = m_pConn->lockedKey()) {
      // The dump is of the raw reply, so entries that failed to convert show "****".
      log(ITYP_QELGETSET_KIV, "Receive async Zavo propery " + *key + "\n" + qelProp::asciiDump(value), true);
    }
  }
  if (received > 0) qelConn::pushRecv(prop.release());
  if (timed) {
    ManLog& block = *theService->m_stHandleReply;
    // One reply's elapsed time feeds both the maximum and the average row.
    block.set(1.0, RECEIVED_PROPS_ROW);
    block.set(received, RECEIVED_TAGS_ROW);
    const double elapsed = static_cast<double>(steadyTimeMs() - start);
    block.set(elapsed, MAX_TIME_ROW);
    block.set(elapsed, AVG_TIME_ROW);
  }
  if (connectionRowsOn()) {
    m_pConn->countReceived();
    m_pConn->countErrors(failures);
  }
}

void qelReplyHandler::done(const kivRequest&) {
  const Written conn = written();
  // A write result goes out only when some mapping of the connection is an output.
  if (conn.output) qelConn::pushSendResult(("kivHandle: " + conn.text + " - ok").c_str());
}

void qelReplyHandler::handleError(const kivRequest&, const kivException& exception) {
  const Written conn = written();
  const CharString text = "kivHandle: " + conn.text + " - " + exception.getMessage();
  // Only a connection selected by -f gets the error line, but its values are invalidated in every
  // case.
  if (conn.selected) log(ETYP_ANY, text, true);
  if (conn.output) qelConn::pushSendResult(text.c_str());
  m_pConn->invalidate();
}

void qelReplyHandler::disconnected(const kivRequest&) {
  if (s_Exit) return;
  m_pConn->invalidate();
  // The unsubscription runs under pvssLock, which the main thread holds while it changes the
  // mappings.
  if (theRsrc.m_cfgMonitorOnDiscon) {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    m_pConn->unsubscribe(true);
  }
  if (connectionRowsOn()) {
    m_pConn->stampDisconnection(static_cast<double>(timeLongLong()));
    m_pConn->countErrors(1.0);
  }
  // Unlike the rows in handleReply, this row is set whatever the categories are.
  theService->m_stHandleReply->set(1.0, DISCONNECTIONS_ROW);
}

void qelReplyHandler::reconnected(const kivRequest&) {
  if (s_Exit) return;
  theService->lockWorkProc();
  m_pConn->stampConnection(static_cast<double>(timeLongLong()));
  theService->m_stHandleReply->set(1.0, RECONNECTIONS_ROW);
}

void qelReplyHandler::cancelled(const kivRequest&) {}

// A snapshot taken under pvssLock; output stays false for a connection with no mappings.
qelReplyHandler::Written qelReplyHandler::written() const {
  std::lock_guard<qelMutex> lock(mtxPvssAccess);
  Written conn{m_pConn->toString(true, true), m_pConn->hasKey(), false};
  for (const auto& entry : m_pConn->m_hwMaps) conn.output = conn.output || entry.second->isOutput();
  return conn;
}
