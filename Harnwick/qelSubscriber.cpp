#include "qelSubscriber.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "DrvHooks.h"
#include "ManClock.h"
#include "ManLogLines.h"
#include "kivData.h"
#include "qelConn.h"
#include "qelConnUse.h"
#include "qelDrvRsrce.h"
#include "qelHWService.h"

namespace {

// The entries a pass is done with leave theSubscr together when it ends, so
// that each removal does not move the rest of the queue.
struct SubscrCompaction {
  SubscrCompaction() = default;
  SubscrCompaction(const SubscrCompaction&) = delete;
  SubscrCompaction& operator=(const SubscrCompaction&) = delete;
  ~SubscrCompaction() {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    qelConn::compactSubscr();
  }
};

}  // namespace

void qelSubscriber::turn() {
  subscriptions();
  unsubscriptions();
}

void qelSubscriber::subscriptions() {
  // The clock is read once for the entries that wait, and again after each
  // attempt, which takes its time.
  int64_t now = steadyTimeMs();
  {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    if (!qelConn::subscrDue(now)) return;
  }
  const SubscrCompaction compaction;
  // The earliest end of a retry period among the entries that stay.
  int64_t nextDue = std::numeric_limits<int64_t>::max();
  for (int i = 0; !s_Exit; ++i) {
    qelConn* conn = nullptr;
    {
      std::lock_guard<qelMutex> lock(mtxPvssAccess);
      // Entries within their period are passed under one lock.
      for (; i < theSubscr.len(); ++i) {
        conn = theSubscr[i];
        if (conn == nullptr) continue;
        if (!conn->withinPeriod(now)) break;
        nextDue = std::min(nextDue, conn->dueAt());
      }
      if (i >= theSubscr.len()) {
        qelConn::subscrWaitUntil(nextDue);
        return;
      }
    }
    const Outcome outcome = attempt(*conn);
    now = steadyTimeMs();
    if (outcome != Outcome::Retry) {
      {
        // Only this thread removes entries: position i still holds the connection.
        std::lock_guard<qelMutex> lock(mtxPvssAccess);
        qelConn::doneSubscr(i);
      }
      if (outcome == Outcome::Done) conn->m_Period = theRsrc.m_cfgMinTime;
    } else {
      nextDue = std::min(nextDue, conn->dueAt());
    }
    std::this_thread::yield();
  }
}

qelSubscriber::Outcome qelSubscriber::attempt(qelConn& conn) {
  std::optional<CharString> key;
  CharString text;
  {
    // The main thread may replace the acquisition object, which the texts name.
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    text = conn.toString(true, true);
    if (conn.hasKey()) key = text;
  }
  try {
    if (conn.m_Handle == nullptr) {
      // Before the first attempt only: a device that keeps failing must not keep the work procedure still.
      if (!conn.m_OpenAttempted) {
        conn.m_OpenAttempted = true;
        m_Service.lockWorkProc();
      }
      conn.qelHandle();
    }
    if (conn.m_qelContext != nullptr && conn.m_ContextData == nullptr) {
      std::unique_ptr<kivData> context;
      try {
        context.reset(conn.hasContext());
      } catch (const ManException& e) {
        log(ETYP_ANY, "kivSubscribe: " + text + " - bad context filter, " + e.mess(), true);
      }
      if (context) conn.qelSetContext(context.release());
    }
    conn.m_Ready = true;
    if (!conn.isAsync()) return Outcome::Done;
    {
      const std::unique_ptr<qelConnUse> use = qelConnUse::take(conn);
      if (!use) {
        conn.adjustPeriod();
        return Outcome::Retry;
      }
      use->access.monitorOn(conn, use->first);
      conn.m_Subscribed = true;
    }
    if (key) {
      CharString line = "kivSubscribe: " + *key + " - ok";
      if (conn.m_ContextData != nullptr)
        line += ", the context filter:\n" + qelProp::asciiDump(*conn.m_ContextData);
      log(ITYP_QELCONN, line, true);
    }
    conn.stampConnection(static_cast<double>(timeLongLong()));
    return Outcome::Done;
  } catch (const qelHandlerEx& e) {
    if (key) log(WTYP_ANY, "kivSubscribe: " + *key + " - " + e.mess(), true);
    failed(conn);
    return Outcome::Retry;
  } catch (const qelHandlerExCrit& e) {
    if (key) log(ETYP_ANY, "kivSubscribe: " + *key + " - " + e.mess(), true);
    failed(conn);
    return theRsrc.m_cfgMonitorOnDNSEx ? Outcome::Retry : Outcome::Dropped;
  }
}

void qelSubscriber::failed(qelConn& conn) {
  conn.countErrors(1.0);
  conn.adjustPeriod();
  conn.invalidate();
}

void qelSubscriber::unsubscriptions() {
  while (!s_Exit) {
    qelConn* conn = nullptr;
    std::unique_ptr<qelConnUse> use;
    {
      std::lock_guard<qelMutex> lock(mtxPvssAccess);
      conn = qelConn::nextUnsubscr();
      if (conn == nullptr) return;
      // Without a mapping the library is not asked.
      if (const imapHw2Kiv* mapping = conn->unsubscrMapping())
        use = std::make_unique<qelConnUse>(*conn, mapping);
    }
    if (use) {
      // Ended, whatever the library answers.
      conn->m_Subscribed = false;
      try {
        use->access.monitorOff(*conn, use->first);
        if (use->key) log(ITYP_QELCONN, "kivUnsubscribe: " + *use->key + " - ok", true);
      } catch (const qelHandlerEx& e) {
        if (use->key) log(ETYP_ANY, "kivUnsubscribe: " + *use->key + " - " + e.mess(), true);
      } catch (const qelHandlerExCrit& e) {
        if (use->key) log(ETYP_ANY, "kivUnsubscribe: " + *use->key + " - " + e.mess(), true);
      }
      use.reset();
    }
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    const bool renew = conn->m_ReconnRequest;
    // Out first: a subscription asked for from here on is not followed by this entry.
    qelConn::doneUnsubscr();
    if (renew) conn->subscribe();
  }
}
