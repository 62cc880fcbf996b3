// Output values of the platform: each becomes a one-tag property on the send
// queue of its address's connection.
#include <cstring>
#include <memory>
#include <mutex>

#include "DrvHooks.h"
#include "DrvManager.hxx"
#include "HWMapper.hxx"
#include "KivVars.h"
#include "ManLogLines.h"
#include "mapHw2Kiv.h"
#include "qelConn.h"
#include "qelHWObject.h"
#include "qelHWService.h"

namespace {

constexpr uint32_t KIV_STRING = 1007;
constexpr size_t REFERENCE_SIZE = sizeof(void*);

// By identity: a mapping removed meanwhile may have left another under its key.
bool isLinked(const qelConn& conn, const imapHw2Kiv* mapping) {
  for (const auto& entry : conn.m_hwMaps) {
    if (entry.second == mapping) return true;
  }
  return false;
}

// The holder the transformation referred to in the buffer's first word; null
// when the buffer is too short for a reference or holds none.
kiv_vars* referredHolder(const HWObject& object) {
  if (object.getData() == nullptr || object.getDlen() < REFERENCE_SIZE) return nullptr;
  kiv_vars* holder = nullptr;
  std::memcpy(&holder, object.getData(), REFERENCE_SIZE);
  return holder;
}

// The referred holder's elements move into `into`; the buffer, cut from the
// object, and the emptied holder go. False when there is no holder.
bool takeHolder(HWObject& object, kiv_vars& into) {
  kiv_vars* const raw = referredHolder(object);
  if (raw == nullptr) return false;
  const std::unique_ptr<char[]> buffer(object.cutData());
  const std::unique_ptr<kiv_vars> referred(raw);
  into.release();
  into.type = referred->type;
  into.pVoid = referred->pVoid;
  into.size = referred->size;
  into.lock = referred->lock;
  referred->pVoid = nullptr;
  referred->size = 0;
  return true;
}

// The object's element count of values, copied from its buffer, which it
// keeps. False when the buffer is shorter than those values.
bool copyValues(const HWObject& object, kiv_vars& into) {
  const uint16_t count = object.getNumberOfElements();
  const size_t bytes = size_t{count} * size_t(into.sizeof_type());
  if (bytes == 0) return true;
  if (object.getData() == nullptr || object.getDlen() < bytes) return false;
  into.alloc(count);
  std::memcpy(into.pVoid, object.getData(), bytes);
  return true;
}

}  // namespace

bool qelHWService::writeData(HWObject* objPtr) {
  const CharString address = objPtr->getAddress();
  std::unique_lock<qelMutex> lock(mtxPvssAccess);
  const auto* registered = dynamic_cast<const qelHWObject*>(DrvManager::getHWMapperPtr()->findHWAddr(objPtr));
  if (registered == nullptr) {
    lock.unlock();
    log(ETYP_ANY, "qelHWService::writeData: " + address + " not exists", true);
    return false;
  }
  qelConn* conn = registered->m_pConn;
  mapHw2Kiv* mapping = registered->m_pMapper;
  if (conn == nullptr || !isLinked(*conn, mapping)) return true;

  auto prop = std::make_unique<qelProp>(conn, false);
  auto tag = std::make_unique<qelTag>(qelProp::tagName(mapping->m_hwTagRef).c_str());
  tag->data.type = static_cast<int32_t>(mapping->m_hwTrType);
  const bool viaHolder = mapping->isDynArray() || mapping->m_hwTrType == KIV_STRING;
  if (!(viaHolder ? takeHolder(*objPtr, tag->data) : copyValues(*objPtr, tag->data))) {
    lock.unlock();
    log(ETYP_ANY, "qelHWService::writeData: " + address + " - bad output buffer", true);
    return false;
  }
  qelTag* added = tag.get();
  prop->kivTags.add(added->name != nullptr ? added->name : "", added);
  tag.release();
  // The access method's verdict does not stop the write.
  conn->m_Apm->out(prop.get(), added, mapping);
  qelConn::pushSend(prop.release());
  return true;
}
