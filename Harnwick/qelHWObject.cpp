/*
 * Manages one address's value buffer and status bits. buffer reuses the zeroed block that allocate
 * made while it is still the object's data and large enough, and allocates a fresh one otherwise.
 */
#include "qelHWObject.h"

#include "ManCommon.h"
#include "imapHw2Kiv.h"

HWObject* qelHWObject::clone() const {
  auto* copy = new qelHWObject;
  copy->m_pConn = m_pConn;
  return copy;
}

int qelHWObject::getObjSrcType(uint8_t direction) {
  switch (direction) {
    case 1:
    case 2:
    case 5:
      return srcSpont;
    case 3:
      return srcSingleQ;
    case 4:
      return srcPolled;
    default:
      return srcGeneralQ;
  }
}

void qelHWObject::hwSbit(uint32_t bit, uint16_t subindex, uint16_t count) {
  setSubindex(subindex);
  setNumberOfElements(count);
  setSbit(bit);
}

void qelHWObject::hwCbit(uint32_t bit, uint16_t subindex, uint16_t count) {
  setSubindex(subindex);
  setNumberOfElements(count);
  clearSbit(bit);
}

char* qelHWObject::buffer(int64_t size, int64_t count, const imapHw2Kiv* mapping) {
  if (size > MAX_FIELD || count > MAX_FIELD) {
    CharString text("qelHWObject::buffer: ");
    text += getAddress();
    text += " - value too large";
    throw ManException(text);
  }
  if (size < 1) {
    // A one-byte block keeps the data pointer from being null, though the caller still gets null.
    if (getData() == nullptr) allocate(1);
    setDlen(0);
    setNumberOfElements(1);
    return nullptr;
  }
  const bool dynArray = mapping != nullptr && mapping->isDynArray();
  // A reused buffer must hold the new size: a device may send more values than before.
  if (getData() == nullptr || dynArray || !holds(static_cast<size_t>(size))) allocate(static_cast<size_t>(size));
  // The narrowing casts keep the value because both numbers passed the MAX_FIELD test above; e.g.
  // 65535 fits, 65536 throws.
  setDlen(static_cast<uint16_t>(size));
  setNumberOfElements(static_cast<uint16_t>(count));
  return getData();
}

void qelHWObject::allocate(size_t size) {
  setData(new char[size]());
  // Kept so holds can tell this block from one the framework set through setData.
  m_Buffer = getData();
  m_Capacity = size;
}

bool qelHWObject::holds(size_t size) const {
  // A buffer the framework put in is of unknown size.
  return getData() == m_Buffer && size <= m_Capacity;
}
