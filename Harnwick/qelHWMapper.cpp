#include "qelHWMapper.h"

#include <algorithm>
#include <memory>
#include <mutex>

#include "DrvHooks.h"
#include "ErrHdl.hxx"
#include "Manager.hxx"
#include "ManLogLines.h"
#include "mapHw2Kiv.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"
#include "qelHWAddress.h"
#include "qelHWObject.h"
#include "qelTrans.h"

namespace {

constexpr int32_t KIV_UNKNOWN = 1000;
constexpr int32_t KIV_STRING = 1007;

CharString addressLine(const CharString& address, const char* text) {
  return CharString("qelHWMapper::addDpPa on ") + address + text;
}

bool isDynamic(int32_t elementType) {
  return elementType >= DPELEMENT_DYNCHAR && elementType <= DPELEMENT_DYNTIME;
}

// Messages about an address go out when -f selects it and -m asks for them;
// tested before the line is built, which most runs do not write.
bool selected(const mapHw2Kiv& mapping) {
  if (!ManLogDetail::passes(ITYP_PVSSCONN)) return false;
  return mapping.m_hwRef == nullptr || theRsrc.filt()->refApply(mapping.m_hwRef);
}

// The object carries as many elements as the largest linked element, and a
// holder reference whatever its items.
void sizeObject(qelHWObject& hw, mapHw2Kiv& mapping) {
  const int32_t elements = mapping.m_linked.largest();
  size_t length = size_t(std::max(qelTrans(&mapping).itemSize(), 0)) * size_t(elements);
  if (mapping.isDynArray() || mapping.m_hwTrType == KIV_STRING) length = std::max(length, sizeof(void*));
  hw.setNumberOfElements(static_cast<uint16_t>(std::min<int32_t>(elements, UINT16_MAX)));
  hw.setDlen(static_cast<uint16_t>(std::min<size_t>(length, UINT16_MAX)));
}

}  // namespace

bool qelHWMapper::addDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr) {
  if (confPtr == nullptr) return false;
  const CharString address = confPtr->getAddress();
  if (address.len() < 2) return false;
  DpElementType elementType = DPELEMENT_NOELEMENT;
  if (!Manager::getElementType(dpId, elementType)) {
    ErrHdl::error(1, 1, 54, "qelHWMapper::addDpPa", address + ": Can't get DPE element type");
    return false;
  }
  const HWTransType split = splitTransType(confPtr->getTransformationType());
  if (split.kivType == KIV_UNKNOWN) {
    log(ETYP_ANY, addressLine(address, " - unknown transformation type"), true);
    return false;
  }

  qelHWObject probe;
  probe.setHWAddress(address);
  auto* hw = dynamic_cast<qelHWObject*>(findHWAddr(&probe));
  if (hw != nullptr) {
    const mapHw2Kiv& known = *hw->m_pMapper;
    if (known.m_hwTrType != static_cast<uint32_t>(split.kivType)) {
      log(ETYP_ANY, addressLine(address, " - mixture of transformation types for the same HWAddress"), true);
      return false;
    }
    // The transformation would read a scalar as a dynamic value or the reverse.
    if (known.isDynArray() != isDynamic(elementType)) {
      log(ETYP_ANY, addressLine(address, " - mixture of element types for the same HWAddress"), true);
      return false;
    }
    if (known.m_hwDir != confPtr->getDirection()) {
      log(WTYP_ANY, addressLine(address, " - mixture of directions for the same HWAddress"), true);
    }
  } else {
    hw = registerAddress(dpId, *confPtr, split.kivType, split.async);
    if (hw == nullptr) return false;
  }

  mapHw2Kiv& mapping = *hw->m_pMapper;
  confPtr->setTransform(new qelTrans(&mapping));
  if (!HWMapper::addDpPa(dpId, confPtr)) {
    delete confPtr->removeTransform();
    return false;
  }
  hw->setSubindex(confPtr->getSubindex());
  // An array with no sons yet still holds its address.
  const int32_t added = Manager::isArray(dpId)
                            ? static_cast<int32_t>(std::clamp<uint32_t>(Manager::getNumberOfSons(dpId), 1, INT32_MAX))
                            : 1;
  {
    // Worker threads read the counts of linked mappings.
    std::lock_guard<qelMutex> lock(mtxPvssAccess);
    mapping.m_linked.add(dpId, added);
    mapping.m_hwArrSize += added;
  }
  sizeObject(*hw, mapping);
  qelConn& conn = *hw->m_pConn;
  conn.createAccess(conn.m_Apm->m_Id);
  if (selected(mapping)) log(ITYP_PVSSCONN, CharString("qelHWMapper::addDpPa called on ") + address, true);
  return true;
}

qelHWObject* qelHWMapper::registerAddress(const DpIdentifier& dpId, const PeriphAddr& conf, int32_t kivType,
                                          bool async) {
  const CharString& address = conf.getAddress();
  auto hw = std::make_unique<qelHWObject>();
  hw->setHWAddress(address);
  hw->setType(kivType);
  hw->setDlen(0);
  auto conn = std::make_unique<qelConn>(async);
  const int id = conn->Mapper(dpId, &conf, hw.get());
  std::unique_ptr<mapHw2Kiv> mapping(hw->m_pMapper);
  if (id < 0) {
    log(ETYP_ANY, addressLine(address, " - wrong HWAddress"), true);
    return nullptr;
  }
  // A connection is never without its acquisition method. The address itself is
  // fine: the library could not make the method's object for it.
  conn->createAccess(id);
  if (conn->m_Apm == nullptr) {
    log(ETYP_ANY, addressLine(address, " - the client library made no acquisition object, address refused"),
        true);
    return nullptr;
  }
  addHWObject(hw.get());
  qelHWObject* registered = hw.release();
  registered->m_pConn = conn.release()->newKivLink(mapping.release());
  return registered;
}

bool qelHWMapper::clrDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr) {
  if (confPtr == nullptr) return HWMapper::clrDpPa(dpId, confPtr);
  delete confPtr->removeTransform();
  const CharString address = confPtr->getAddress();
  qelHWObject probe;
  probe.setHWAddress(address);
  auto* hw = dynamic_cast<qelHWObject*>(findHWAddr(&probe));
  if (hw != nullptr && hw->m_pMapper != nullptr) {
    mapHw2Kiv* mapping = hw->m_pMapper;
    if (selected(*mapping)) log(ITYP_PVSSCONN, CharString("qelHWMapper::clrDpPa called on ") + address, true);
    // Only what this element added goes, and only when it was linked.
    int32_t remaining = 0;
    {
      std::lock_guard<qelMutex> lock(mtxPvssAccess);
      if (const std::optional<int32_t> added = mapping->m_linked.remove(dpId)) {
        mapping->m_hwArrSize = std::max(mapping->m_hwArrSize - *added, 0);
      }
      remaining = mapping->m_hwArrSize;
    }
    sizeObject(*hw, *mapping);
    if (hw->m_pConn != nullptr) hw->m_pConn->rmKivLink(mapping);
    if (remaining < 1) {
      clrHWObject(hw);
      delete hw;
    }
  }
  return HWMapper::clrDpPa(dpId, confPtr);
}
