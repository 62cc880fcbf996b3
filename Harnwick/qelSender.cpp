#include "qelSender.h"

#include <memory>
#include <mutex>
#include <thread>

#include "DrvHooks.h"
#include "ManClock.h"
#include "ManLog.h"
#include "ManLogLines.h"
#include "Qel2Dpe.h"
#include "kivData.h"
#include "qelConn.h"
#include "qelConnUse.h"
#include "qelDrvRsrce.h"
#include "qelHWService.h"
#include "qelTokens.h"

namespace {

// Rows of the service's block "PVSS sending statistics".
constexpr int SENT_PROPS_ROW = 0;
constexpr int SENT_TAGS_ROW = 1;
constexpr int SEND_TIME_ROW = 2;

// The trace of sets is written when either set category is on.
constexpr mess ITYP_SET_TRACE = {1, ITYP_QELGETSET_KIV.id | ITYP_QELSET_KIV.id};

}  // namespace

void qelSender::pass() {
  while (!s_Exit && !m_Service.isWorkProcLocked()) {
    const std::unique_ptr<qelProp> prop(qelConn::popSend());
    if (!prop) return;
    send(*prop);
    std::this_thread::yield();
  }
}

void qelSender::send(const qelProp& prop) {
  const int64_t start = steadyTimeMs();
  std::unique_ptr<qelConnUse> use;
  bool withToken = false;
  {
    // The main thread may replace the acquisition object, which the texts name.
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    use = std::make_unique<qelConnUse>(*prop.conn());
    withToken = use->conn.m_RbacFlag;
  }
  qelConn& conn = use->conn;
  kivData data;
  const int tags = request(prop, use->key, data);
  // The set carries the user's rights when the platform gave a usable token;
  // without one the device decides.
  if (withToken) theTokens.putToken2Kiv(use->text.c_str(), data);
  const CharString result = "kivSet: " + use->text + " - ";
  try {
    if (conn.isAsync()) {
      // Completion and later failures come through the reply handler.
      conn.qelSetAsync(data);
    } else {
      conn.qelSetSync(data);
      qelConn::pushSendResult((result + "ok").c_str());
    }
    counted(*use, tags, start);
  } catch (const qelHandlerEx& e) {
    failed(*use, result + e.mess());
  } catch (const qelHandlerExCrit& e) {
    failed(*use, result + e.mess());
  }
  trace(*use, data);
}

int qelSender::request(const qelProp& prop, const std::optional<CharString>& key, kivData& request) {
  int tags = 0;
  for (const auto& [name, tag] : prop.kivTags) {
    try {
      qel::set(name, &request, &tag->data);
      ++tags;
    } catch (const qelFuncEx& e) {
      if (key) log(ETYP_ANY, "kivSet: " + *key + "$" + name + " - " + e.mess(), true);
    }
  }
  return tags;
}

void qelSender::counted(const qelConnUse& use, int tags, int64_t start) const {
  if (theRsrc.isOn(STYP_PVSSSENDER)) {
    ManLog& block = *m_Service.m_stSender;
    block.set(1.0, SENT_PROPS_ROW);
    block.set(tags, SENT_TAGS_ROW);
    block.set(static_cast<double>(steadyTimeMs() - start), SEND_TIME_ROW);
  }
  use.conn.countSent();
}

void qelSender::failed(const qelConnUse& use, const CharString& text) {
  if (use.key) log(ETYP_ANY, text, true);
  qelConn::pushSendResult(text.c_str());
  use.conn.countErrors(1.0);
  use.conn.invalidate();
}

void qelSender::trace(const qelConnUse& use, const kivData& request) {
  if (!use.key || !(theRsrc.isOn(ITYP_QELSET_KIV) || theRsrc.isOn(ITYP_QELGETSET_KIV))) return;
  const qelConn& conn = use.conn;
  CharString line = CharString(conn.isAsync() ? "Async" : "Sync") + " set Zavo propery " + *use.key;
  // The subscriber sets the context data set before the ready flag.
  if (conn.m_Ready && conn.m_ContextData != nullptr) {
    line += ", the context filter:\n" + qelProp::asciiDump(*conn.m_ContextData) + "\t________";
  }
  line += "\n" + qelProp::asciiDump(request);
  log(ITYP_SET_TRACE, line, true);
}
