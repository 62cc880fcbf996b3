// The work procedure: one turn of the main loop over the receive queue.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "DrvHooks.h"
#include "DrvManager.hxx"
#include "IntegerVar.hxx"
#include "ManClock.h"
#include "ManLog.h"
#include "Manager.hxx"
#include "Resources.hxx"
#include "TextVar.hxx"
#include "dpeIntern.h"
#include "qelConn.h"
#include "qelDelivery.h"
#include "qelDrvManager.h"
#include "qelDrvRsrce.h"
#include "qelHWService.h"

// Written only by idleTurn, after each watchdog pass.
int64_t wp_WatchdogLast = 0;

namespace {

// Rows of the block "PVSS workProc statistics".
constexpr int ENTRIES_ROW = 0;
constexpr int PROCESSED_ROW = 1;
constexpr int WATCHDOG_ROW = 2;
constexpr int QUEUE_ROW = 3;
constexpr int TIME_ROW = 4;
constexpr int PROPERTIES_ROW = 5;
constexpr int TAGS_ROW = 6;
constexpr int ELEMENTS_ROW = 7;

// The watchdog pass and the heartbeat run at most once per 1000 ms of idle turns.
constexpr int64_t WATCHDOG_PERIOD_MS = 1000;

}  // namespace

void qelHWService::workProc() {
  // The overflow element follows the queue on every turn, even when the turn goes no further.
  if (dpeIntern* overflow = findIntern(theRsrc.m_cfgDpQueOvf); qelDrvRsrce::isDpeValid(overflow)) {
    recvInrange(overflow);
  }
  const int64_t now = steadyTimeMs();
  int n = 0;
  {
    std::lock_guard<qelMutex> lock(mtxKivAccess);
    // The length is read once under the lock; entries that arrive later wait for the next turn.
    n = theReceiver.len();
  }
  // Both rows are set before the early return, so locked, backup and exiting turns still count.
  m_stWorkProc->set(1.0, ENTRIES_ROW);
  m_stWorkProc->set(n, QUEUE_ROW);
  if (isWorkProcLocked() || qelDrvRsrce::isBackup() || s_Exit) return;
  if (n == 0) {
    idleTurn(now);
  } else {
    receivingTurn(n, now);
  }
}

void qelHWService::idleTurn(int64_t now) {
  writeSetResults();
  qelConn::popPseudoReq();
  // With the last pass at 10000, a turn at 10600 skips it and a turn at 11000 runs it; 0 lets the
  // first idle turn run it at once.
  if (wp_WatchdogLast != 0 && now - wp_WatchdogLast < WATCHDOG_PERIOD_MS) return;
  m_stWorkProc->set(theWatchdogReceiver.len(), WATCHDOG_ROW);
  qelConn::popWatchdogReq();
  heartbeat();
  // A fresh time is taken after the pass, so the period counts from the pass's end, not from
  // `now`.
  wp_WatchdogLast = steadyTimeMs();
}

void qelHWService::receivingTurn(int n, int64_t start) {
  // Declared before the locks: what is not processed goes after they are released.
  std::vector<std::unique_ptr<qelProp>> taken;
  taken.reserve(static_cast<size_t>(n));
  qelDeliveryCounts counts;
  {
    std::lock_guard<qelMutex> pvss(mtxPvssAccess);
    {
      std::lock_guard<qelMutex> kiv(mtxKivAccess);
      for (int i = 0; i < n; ++i) {
        try {
          // popRecv signals a replaced property with a thrown int, and that index is simply not
          // taken.
          taken.emplace_back(qelConn::popRecv(i));
        } catch (int) {
          // That connection's property was replaced in overflow.
        }
      }
      // Only the n entries read are cleared; the min keeps the clear within the queue if it holds
      // fewer.
      theReceiver.clear(0, std::min(n, theReceiver.len()));
    }
    for (std::unique_ptr<qelProp>& prop : taken) {
      if (s_Exit) break;
      qelDelivery(*prop, counts).run();
      // Each property is freed right after its delivery, while mtxPvssAccess is still held.
      prop.reset();
    }
  }
  // The processed rows are set only while the workProc block is switched on.
  if (!theRsrc.isOn(STYP_PVSSWORKPROC)) return;
  m_stWorkProc->set(1.0, PROCESSED_ROW);
  m_stWorkProc->set(static_cast<double>(steadyTimeMs() - start), TIME_ROW);
  // n counts every index taken from the queue, replaced ones included.
  m_stWorkProc->set(n, PROPERTIES_ROW);
  m_stWorkProc->set(counts.mappings, TAGS_ROW);
  m_stWorkProc->set(counts.elements, ELEMENTS_ROW);
}

void qelHWService::writeSetResults() {
  const dpeIntern* element = findIntern(theRsrc.m_cfgKivSetMess);
  // popSendResult throws an int when none is left, which ends the loop; texts popped without a
  // usable element are dropped.
  for (;;) {
    CharString text;
    try {
      text = qelConn::popSendResult();
    } catch (int) {
      return;
    }
    if (element != nullptr && element->ident != nullptr)
      Manager::dpSet(*element->ident, TextVar(text.c_str()));
  }
}

void qelHWService::heartbeat() {
  const dpeIntern* element = findIntern(theRsrc.m_cfgDpManNum);
  // drv_Num is written only for a valid element whose period has elapsed.
  if (!qelDrvRsrce::isDpeValid(element) || element->period == nullptr || !element->period->elapsed()) return;
  Manager::dpSet(*element->ident, IntegerVar(Resources::ownManId().getManNum()));
}

void qelHWService::toDp(HWObject* data, HWObject* address, const char* hwRef) {
  DrvManager* manager = DrvManager::getSelfPtr();
  // A missing manager or a refused conversion both lead to the warning; a null hwRef shows as
  // empty text.
  if (manager != nullptr && manager->toDp(data, address)) return;
  log(WTYP_ANY, CharString("qelHWService::toDp - ") + (hwRef != nullptr ? hwRef : "") + ", failed", true);
}
