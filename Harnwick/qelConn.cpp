#include "qelConn.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>

#include "DrvHooks.h"
#include "ManClock.h"
#include "ManLog.h"
#include "mapHw2Kiv.h"
#include "qelConnIndex.h"
#include "qelDev.h"
#include "qelDrvRsrce.h"
#include "qelReplyHandler.h"

// Defined first, so destroyed last: the devices outlive the connections.
pmapper<qelDev*> theDev;
pvector<qelConn*> theConn;
// The queues refer to registered connections and never own them.
pvector<qelConn*> theReceiver(false);
pvector<qelConn*> theSender(false);
pvector<qelConn*> theSubscr(false);
pvector<qelConn*> theUnsubscr(false);
pvector<qelConn*> theQuerier(false);
pvector<char*> theKivSetReply;

namespace {

// The first entry of theSubscr that the subscriber is not done with, and
// the number of entries it is done with since the last compaction.
qelQueueFront<qelConn> g_SubscrHead;
int g_SubscrDone = 0;
// No entry of theSubscr is due before this time on the steady clock; 0 when
// one was queued since the subscriber's last whole pass.
int64_t g_SubscrDue = 0;

// The first entry of theUnsubscr not yet ended, and the number of entries
// that left its front: a connection's position less that is its slot.
qelQueueFront<qelConn> g_UnsubscrFront;
int64_t g_UnsubscrLeft = 0;

}  // namespace

qelConn::qelConn(bool use_monitorOn)
    : m_qelDev(nullptr),
      m_qelContext(nullptr),
      m_Apm(nullptr),
      m_Period(theRsrc.m_cfgMinTime),
      m_lastTrans(0),
      m_stKivProp(nullptr),
      m_Async(use_monitorOn),
      m_ReconnRequest(false) {
  m_Reply = new qelReplyHandler(this);
  m_OnChange = theRsrc.m_cfgOnChange;
}

qelConn::~qelConn() {
  if (m_Indexed) qelConnIndex::forgetConnections();
  delete[] m_qelContext;
  delete m_Apm;
  m_hwMaps.rm();
  delete m_stKivProp;
  m_Sender.rm();
  m_Receiver.rm();
}

void qelConn::createStatistics() {
  static const ManLog::Rows rows{
      {"\t     spont HW addresses: ", CALC_LAST, SHOW_INT, false, nullptr},
      {"\t    polled HW addresses: ", CALC_LAST, SHOW_INT, false, nullptr},
      {"\t   last connection time: ", CALC_LAST, SHOW_TIME, true, nullptr},
      {"\tlast disconnection time: ", CALC_LAST, SHOW_TIME, true, nullptr},
      {"\t              data sent: ", CALC_SUM, SHOW_INT, false, nullptr},
      {"\t          data received: ", CALC_SUM, SHOW_INT, false, nullptr},
      {"\t    send/receive errors: ", CALC_SUM, SHOW_INT, false, nullptr},
  };
  auto block = std::make_unique<ManLog>(("PROPERTY: " + toString(false, true)).c_str(), STYP_QELPROP,
                                        theRsrc.m_cfgStatTime, false, rows);
  delete m_stKivProp;
  m_stKivProp = block.release();
}

int qelConn::hasConnections(int obj_type) const {
  return static_cast<int>(std::count_if(m_hwMaps.begin(), m_hwMaps.end(),
                                        [obj_type](const auto& entry) { return entry.second->hwObjType() == obj_type; }));
}

bool qelConn::withinPeriod(int64_t now) {
  if (m_lastTrans != 0 && now - m_lastTrans < m_Period) return true;
  m_lastTrans = now;
  return false;
}

void qelConn::adjustPeriod() {
  // The smaller of twice the period and the maximum, without doubling past 64 bits.
  m_Period = m_Period > theRsrc.m_cfgMaxTime / 2 ? theRsrc.m_cfgMaxTime : 2 * m_Period;
}

void qelConn::subscribe() {
  // The connection waits behind the first entry when its last entry is there.
  const bool waiting = m_SubscrAt >= 0 && m_SubscrAt < theSubscr.len() && theSubscr[m_SubscrAt] == this &&
                       m_SubscrAt > g_SubscrHead.front(theSubscr);
  if (!waiting) {
    m_SubscrAt = theSubscr.len();
    theSubscr.add(this);
    g_SubscrDue = 0;
  }
  // An unsubscription still waiting would end the subscription asked for:
  // the subscription is made again after it.
  if (unsubscrSlot() >= 0) {
    m_ReconnRequest = true;
  } else if (!waiting) {
    m_ReconnRequest = false;
  }
}

void qelConn::doneSubscr(int pos) {
  if (pos < 0 || pos >= theSubscr.len()) return;
  theSubscr[pos] = nullptr;
  ++g_SubscrDone;
}

void qelConn::compactSubscr() {
  if (g_SubscrDone == 0) return;
  g_SubscrDone = 0;
  int kept = 0;
  for (qelConn* conn : theSubscr) {
    if (conn == nullptr) continue;
    conn->m_SubscrAt = kept;
    theSubscr[kept++] = conn;
  }
  theSubscr.clear(kept, theSubscr.len() - kept);
  // Entries moved forward: the head's remembered position would skip some.
  g_SubscrHead = qelQueueFront<qelConn>();
}

bool qelConn::subscrDue(int64_t now) {
  return g_SubscrDue <= now;
}

void qelConn::subscrWaitUntil(int64_t due) {
  g_SubscrDue = due;
}

void qelConn::unsubscribe(bool reconnect) {
  // Nothing is added for a connection waiting behind the first entry; the
  // first entry is the one being ended and is queued again.
  const int front = g_UnsubscrFront.front(theUnsubscr);
  if (unsubscrSlot() > front && theUnsubscr[front] != this) return;
  m_UnsubscrAt = g_UnsubscrLeft + theUnsubscr.len();
  theUnsubscr.add(this);
  m_ReconnRequest = reconnect;
}

int qelConn::unsubscrSlot() const {
  const int64_t slot = m_UnsubscrAt - g_UnsubscrLeft;
  if (slot < 0 || slot >= theUnsubscr.len() || theUnsubscr[static_cast<int>(slot)] != this) return -1;
  return static_cast<int>(slot);
}

qelConn* qelConn::nextUnsubscr() {
  const int front = g_UnsubscrFront.front(theUnsubscr);
  return front < theUnsubscr.len() ? theUnsubscr[front] : nullptr;
}

void qelConn::doneUnsubscr() {
  const int before = theUnsubscr.len();
  qelConn* conn = g_UnsubscrFront.take(theUnsubscr);
  g_UnsubscrLeft += before - theUnsubscr.len();
  if (conn->unsubscrSlot() < 0) conn->retire(conn->m_UnsubscrMap.release());
}

const imapHw2Kiv* qelConn::unsubscrMapping() const {
  // A handle never opened, or opened after its address went, has no
  // subscription to end.
  if (!m_Subscribed) return nullptr;
  return m_hwMaps.len() > 0 ? m_hwMaps.get(0) : m_UnsubscrMap.get();
}

void qelConn::invalidate() {
  auto prop = std::make_unique<qelProp>(this, true);
  {
    // Library, sender, querier and subscriber threads call this while the
    // main thread removes mappings.
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    for (const auto& entry : m_hwMaps) {
      // The work procedure looks a tag up by the key without qualifiers.
      const CharString name = qelProp::tagName(entry.first);
      if (prop->kivTags.find(name.c_str()) != prop->kivTags.end()) continue;
      auto tag = std::make_unique<qelTag>(name.c_str());
      tag->valid = false;
      prop->kivTags.add(name.c_str(), tag.get());
      tag.release();
    }
  }
  if (prop->kivTags.len() > 0) pushRecv(prop.release());
}

std::optional<CharString> qelConn::lockedKey() const {
  std::lock_guard<qelMutex> lock(mtxPvssAccess);
  if (!hasKey()) return std::nullopt;
  return toString(true, true);
}

void qelConn::replaceAccess(apm* made) {
  // Declared before the lock, so the old object goes after it is released.
  std::unique_ptr<apm> old;
  std::lock_guard<qelMutex> lock(mtxPvssAccess);
  old.reset(m_Apm);
  m_Apm = made;
  if (old && m_InFlight > 0) m_RetiredApms.push_back(std::move(old));
}

void qelConn::retire(imapHw2Kiv* mapping) {
  std::unique_ptr<imapHw2Kiv> removed(mapping);
  if (removed && m_InFlight > 0) m_RetiredMaps.push_back(std::move(removed));
}

void qelConn::unpin() {
  // Freed after the lock: an acquisition object may call into the library.
  std::vector<std::unique_ptr<imapHw2Kiv>> maps;
  std::vector<std::unique_ptr<apm>> apms;
  std::lock_guard<qelMutex> lock(mtxPvssAccess);
  if (--m_InFlight > 0) return;
  maps.swap(m_RetiredMaps);
  apms.swap(m_RetiredApms);
}

int qelConn::apmId() const {
  return m_Apm != nullptr ? m_Apm->m_Id : -1;
}
