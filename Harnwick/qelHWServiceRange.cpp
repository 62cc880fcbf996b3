// The range state of the receive queue.
#include <mutex>

#include "BitVar.hxx"
#include "DrvHooks.h"
#include "ManLog.h"
#include "Manager.hxx"
#include "dpeIntern.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"
#include "qelHWService.h"

bool qelHWService::recvInrange(dpeIntern* element) {
  // Without an element no lock is taken, because the receive path already holds kivLock.
  if (element == nullptr) return updateRange();
  bool inrange;
  {
    std::lock_guard<qelMutex> lock(mtxKivAccess);
    inrange = updateRange();
  }
  // The receive path sees most changes first; the element follows the state.
  const bool overflow = !inrange;
  // The element is written only when the state differs from its last value, so a steady state
  // costs no dpSet per turn.
  if (overflow != m_OverflowWritten) {
    Manager::dpSet(*element->ident, BitVar(overflow));
    m_OverflowWritten = overflow;
  }
  return inrange;
}

bool qelHWService::updateRange() {
  const int n = theReceiver.len();
  // With cfgMaxRecvSz 1000, the queue overflows above 1000 entries and comes back in range only at
  // 500 or fewer, so a length near the bound does not flip the state each turn.
  const int32_t bound = m_RecvInrange ? theRsrc.m_cfgMaxRecvSz : theRsrc.m_cfgMaxRecvSz / 2;
  const bool inrange = n <= bound;
  if (inrange == m_RecvInrange) return inrange;
  if (inrange) {
    log(WTYP_ANY, "qelHWService::recvInrange - theReceiver queue in-range", true);
  } else {
    log(ETYP_ANY, "qelHWService::recvInrange - theReceiver queue overflow", true);
  }
  m_RecvInrange = inrange;
  return inrange;
}

void qelHWService::warnReceiveBound() {
  // Four properties per connection: 300 connections give 1200, and a bound below that draws the
  // warning; the int64 keeps the product from overflowing.
  const int64_t recommended = 4 * static_cast<int64_t>(theConn.len());
  if (recommended <= theRsrc.m_cfgMaxRecvSz) return;
  CharString text;
  text.format("qelHWService::start: cfgMaxRecvSz config item value is too small,\n"
              "\tit is strongly recommended to increase it up to %lld properties",
              static_cast<long long>(recommended));
  log(WTYP_ANY, text, true);
}
