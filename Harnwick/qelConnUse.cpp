/*
 * Snapshots a connection's access object, a mapping and its identity text for one library call,
 * pinning the connection on construction and unpinning it on destruction.
 */
#include "qelConnUse.h"

#include <mutex>

#include "DrvHooks.h"
#include "qelConn.h"

qelConnUse::qelConnUse(qelConn& conn)
    : qelConnUse(conn, conn.m_hwMaps.len() > 0 ? conn.m_hwMaps.get(0) : nullptr) {}

qelConnUse::qelConnUse(qelConn& conn, const imapHw2Kiv* mapping)
    : conn(conn), access(*conn.m_Apm), first(mapping), text(conn.toString(true, true)) {
  if (conn.hasKey()) key = text;
  conn.pin();
}

qelConnUse::~qelConnUse() {
  conn.unpin();
}

std::unique_ptr<qelConnUse> qelConnUse::take(qelConn& conn) {
  std::lock_guard<qelMutex> lock(mtxPvssAccess);
  // Checked under the lock, before anything is built.
  if (conn.m_hwMaps.len() == 0) return nullptr;
  return std::make_unique<qelConnUse>(conn);
}
