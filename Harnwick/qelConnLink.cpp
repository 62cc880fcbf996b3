// How an address reaches its connection: the parse into a new connection and
// mapping, the registration and linking, and the unlinking.
#include <memory>
#include <mutex>

#include "DrvHooks.h"
#include "Manager.hxx"
#include "ManLogLines.h"
#include "PeriphAddr.hxx"
#include "mapHw2Kiv.h"
#include "qelConn.h"
#include "qelConnIndex.h"
#include "qelDev.h"
#include "qelDrvRsrce.h"
#include "qelHWAddress.h"
#include "qelHWObject.h"

namespace {

constexpr const char* DEFAULT_APM = "default";

// The identifier of the acquisition method the address names, "default"
// for none or an unknown one.
int acquisitionId(const std::optional<std::string>& name, const CharString& dpInfo) {
  if (!name) return qellib_apmInfo(DEFAULT_APM);
  const int id = qellib_apmInfo(name->c_str());
  if (id >= 0) return id;
  log(ETYP_ANY, CharString("qelConn::Mapper - invalid APM on ") + dpInfo, true);
  return qellib_apmInfo(DEFAULT_APM);
}

// The conversion methods in address order; an unknown one is left out.
void addConversions(mapHw2Kiv& mapping, const std::vector<HWAddressConversion>& conversions) {
  for (const HWAddressConversion& conversion : conversions) {
    const char* name =
        conversion.name ? conversion.name->c_str() : qelDrvRsrce::textOrNull(theRsrc.m_cfgDefaultTCM);
    const int id = qellib_tcmInfo(name);
    if (id < 0) {
      log(ETYP_ANY, CharString("qelConn::Mapper - invalid TCM qualifier in '") + mapping.m_dpInfo + "'", true);
      continue;
    }
    std::unique_ptr<tcm> method(qellib_tcmCreate(id, conversion.argument.c_str()));
    mapping.m_Tcms.add(method.get());
    method.release();
  }
}

}  // namespace

int qelConn::Mapper(const DpIdentifier& dpId, const PeriphAddr* confPtr, qelHWObject* hw_obj) {
  const CharString dpInfo = dpInfoText(dpId);
  const CharString address = hw_obj->getHWAddress();
  auto* mapping = new mapHw2Kiv(&m_hwMaps, hw_obj, dpInfo.c_str(), address.c_str());
  hw_obj->m_pMapper = mapping;
  const uint8_t direction = confPtr->getDirection();
  const int source = qelHWObject::getObjSrcType(direction);
  hw_obj->setObjSrcType(static_cast<ObjectSourceType>(source));
  mapping->m_hwObjType = source;
  mapping->m_hwdObj = new qelHWObject;
  mapping->m_hwDir = direction;
  DpElementType elementType = DPELEMENT_NOELEMENT;
  Manager::getElementType(dpId, elementType);
  mapping->m_dpElemType = elementType;
  mapping->m_hwTrType = static_cast<uint32_t>(hw_obj->getType());

  const std::optional<HWAddressFields> fields = parseHWAddress(address.c_str());
  if (!fields) return -1;
  m_Device = common::strdup(fields->device.c_str());
  m_Property = common::strdup(fields->property.c_str());
  const int id = acquisitionId(fields->acquisition, dpInfo);
  if (fields->context) m_qelContext = common::strdup(fields->context->c_str());
  if (fields->cycle) m_Cycle = common::strdup(fields->cycle->c_str());
  if (fields->onChange) m_OnChange = !m_OnChange;
  if (fields->rbac) m_RbacFlag = true;

  mapping->m_hwTagRef = common::strdup(fields->tagKey.c_str());
  for (const std::string& qualifier : fields->qualifiers) mapping->m_hwTagQRef.add(common::strdup(qualifier.c_str()));
  addConversions(*mapping, fields->conversions);
  return id;
}

qelConn* qelConn::newKivLink(mapHw2Kiv* mapper) {
  // An equal connection takes the mapping; this one then goes, outside the lock.
  std::unique_ptr<qelConn> spare;
  qelConn* conn = this;
  {
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    const int equal = isConnected();
    if (equal < 0) {
      createStatistics();
      theConn.add(this);
      m_qelDev = qelConnIndex::device(m_Device != nullptr ? m_Device : "");
      m_qelDev->m_Conn.add(this);
    } else {
      conn = theConn[equal];
      spare.reset(this);
      if (m_RbacFlag) conn->m_RbacFlag = true;
    }
    // Every address is linked, also one whose tag key another address has:
    // each element then gets its values.
    mapper->createStatistics();
    conn->m_hwMaps.add(mapper->m_hwTagRef, mapper);
    mapper->m_hwMaps = &conn->m_hwMaps;
    conn->subscribe();
  }
  return conn;
}

void qelConn::rmKivLink(mapHw2Kiv* mapper) {
  if (mapper == nullptr) return;
  std::lock_guard<qelMutex> lock(mtxPvssAccess);
  // By identity: another address may link a mapping under the same key.
  int entry = -1;
  for (int i = 0; i < m_hwMaps.len() && entry < 0; ++i) {
    if (m_hwMaps.get(i) == mapper) entry = i;
  }
  if (entry < 0 || mapper->m_hwArrSize >= 1) return;
  // Out of the list first (its key goes), then freed or retired.
  m_hwMaps[entry].second = nullptr;
  m_hwMaps.rm(entry);
  if (!isAsync() || m_hwMaps.len() > 0) {
    retire(mapper);
    return;
  }
  // The library ends the subscription with a mapping: the last one stays
  // until the unsubscription has run; one kept for an earlier one goes.
  retire(m_UnsubscrMap.release());
  m_UnsubscrMap.reset(mapper);
  unsubscribe(false);
}
