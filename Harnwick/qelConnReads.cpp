// Reads of a connection and the library's own deliveries: synchronous and
// asynchronous reads, pseudo properties and the watchdog properties.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "DrvHooks.h"
#include "ManLogLines.h"
#include "kivData.h"
#include "qelConn.h"
#include "qelConnUse.h"
#include "qelDrvManager.h"
#include "qelDrvRsrce.h"

namespace {

// A read the library refused: the error line for a selected connection,
// both error rows, the values invalidated.
void readFailed(const qelConnUse& use, const char* message) {
  if (use.key) log(ETYP_ANY, "kivGet: " + use.text + " - " + message, true);
  use.conn.countErrors(1.0);
  use.conn.invalidate();
}

}  // namespace

int qelConn::qelGetSync() {
  const std::unique_ptr<qelConnUse> use = qelConnUse::take(*this);
  if (!use) return 0;
  std::unique_ptr<kivData> data;
  try {
    data.reset(use->access.syncGet(*this, use->first));
  } catch (const qelHandlerEx& e) {
    readFailed(*use, e.mess());
    return 0;
  } catch (const qelHandlerExCrit& e) {
    readFailed(*use, e.mess());
    return 0;
  }
  if (!data) return 0;
  auto prop = std::make_unique<qelProp>(this, false);
  prop->addTags(*data, "qelConn::qelGetSync: failure on ");
  if (use->key && theRsrc.isOn(ITYP_QELGETSET_KIV)) {
    log(ITYP_QELGETSET_KIV, "Receive sync Zavo propery " + *use->key + "\n" + qelProp::asciiDump(*data),
        true);
  }
  const int tags = prop->kivTags.len();
  if (tags == 0) return 0;
  pushRecv(prop.release());
  return tags;
}

void qelConn::qelGetAsync() {
  const std::unique_ptr<qelConnUse> use = qelConnUse::take(*this);
  if (!use) return;
  try {
    use->access.asyncGet(*this, use->first);
  } catch (const qelHandlerEx& e) {
    readFailed(*use, e.mess());
    return;
  } catch (const qelHandlerExCrit& e) {
    readFailed(*use, e.mess());
    return;
  }
  if (use->key && theRsrc.isOn(ITYP_QELGETSET_KIV))
    log(ITYP_QELGETSET_KIV, "Request async Zavo propery " + *use->key, true);
}

void qelConn::popPseudoReq() {
  // Taken out first (not destroyed): what the receive queue owns is never listed twice.
  std::vector<iqelProp*> moved;
  {
    std::lock_guard<qelMutex> lock(mtxKivAccess);
    moved.assign(thePseudoReceiver.begin(), thePseudoReceiver.end());
    thePseudoReceiver.clear();
  }
  for (iqelProp* prop : moved) {
    // Only the driver's own record knows its connection.
    if (auto* own = dynamic_cast<qelProp*>(prop)) {
      pushRecv(own);
    } else {
      delete prop;
    }
  }
}

void qelConn::popWatchdogReq() {
  for (int i = 0; i < theWatchdogReceiver.len();) {
    const auto* prop = dynamic_cast<const qelProp*>(theWatchdogReceiver.get(i));
    qelConn* conn = prop != nullptr ? prop->conn() : nullptr;
    bool keeps = false;
    try {
      keeps = conn != nullptr && conn->m_Apm->watchdog();
    } catch (const ManException& e) {
      if (conn->hasKey())
        log(WTYP_ANY, CharString("qelConn::popWatchdogReq - ") + e.mess() + " on " + conn->toKey(), true);
      conn->countErrors(1.0);
      conn->invalidate();
    }
    if (keeps) {
      ++i;
    } else {
      theWatchdogReceiver.rm(i);
    }
  }
}
