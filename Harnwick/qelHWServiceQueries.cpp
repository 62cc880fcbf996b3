// The framework's query hooks: they only queue connections for the querier.
#include <mutex>
#include <vector>

#include "DrvHooks.h"
#include "DrvManager.hxx"
#include "HWMapper.hxx"
#include "ManLogLines.h"
#include "mapHw2Kiv.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"
#include "qelHWObject.h"
#include "qelHWService.h"

void qelHWService::singleQuery(HWObject* objPtr) {
  HWMapper* mapper = DrvManager::getHWMapperPtr();
  // The dynamic_cast yields null for a registered address that is not a qelHWObject, and such an
  // address is reported like an unknown one.
  auto* hw = mapper != nullptr ? dynamic_cast<qelHWObject*>(mapper->findHWAddr(objPtr)) : nullptr;
  if (hw == nullptr) {
    log(ETYP_ANY, "qelHWService::singleQuery: " + objPtr->getAddress() + "is not exists", true);
    return;
  }
  // Only input addresses are read; an output-only address returns without a message.
  if (hw->m_pMapper == nullptr || !hw->m_pMapper->isInput()) return;
  qelConn* conn = nullptr;
  {
    // The source type and the connection are taken under mtxPvssAccess, then that lock is released
    // before mtxKivAccess is taken, so the two locks are never held together here.
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    hw->setObjSrcType(objPtr->getObjSrcType());
    conn = hw->m_pConn;
  }
  // A read before the subscriber opened the handle is dropped.
  if (conn == nullptr || !conn->m_Ready) return;
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  theQuerier.add(conn);
}

void qelHWService::generalQuery(const DpIdentifier&, const Variable*) {
  const auto filter = theRsrc.qryFilt();
  std::vector<qelConn*> kept;
  // Setting s_Exit ends the scan early, and connections found until then are still queued.
  for (int i = 0; i < theConn.len() && !s_Exit; ++i) {
    qelConn* conn = theConn[i];
    if (!conn->m_Ready || !filter->refApply(conn->toString(true, true))) continue;
    int inputs = 0;
    {
      std::lock_guard<qelMutex> lock(mtxPvssAccess);
      for (const auto& entry : conn->m_hwMaps) {
        if (s_Exit) break;
        auto* map = static_cast<mapHw2Kiv*>(entry.second);
        if (!map->isInput()) continue;
        // A connection is queued once however many inputs it has: two inputs and one output give
        // inputs = 2 and one add, while an output-only connection is skipped.
        map->hwaObj()->setObjSrcType(srcGeneralQ);
        ++inputs;
      }
    }
    if (inputs > 0) kept.push_back(conn);
  }
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  for (qelConn* conn : kept) theQuerier.add(conn);
}
