#ifndef HARNWICK_QELHWOBJECT_H
#define HARNWICK_QELHWOBJECT_H

#include <cstddef>
#include <cstdint>

#include "CharString.hxx"
#include "HWObject.hxx"

class qelConn;
class mapHw2Kiv;
class imapHw2Kiv;

// The driver's hardware object: one address with its value buffer and status
// bits, and the links to the connection and the address mapping that serve it.
// The links are not owned.
class qelHWObject : public HWObject {
 public:
  // Largest buffer size and element count (the framework's 16-bit fields).
  static constexpr uint32_t MAX_FIELD = 65535;

  qelHWObject() = default;
  ~qelHWObject() override = default;

  // A new, empty object with the same connection and no mapping; the caller owns it.
  HWObject* clone() const override;

  CharString getHWAddress() const { return getAddress(); }
  void setHWAddress(const CharString& address) { setAddress(address); }

  int getObjSrcType() const { return HWObject::getObjSrcType(); }
  // The source type of an address direction code.
  static int getObjSrcType(uint8_t direction);

  // Set or clear one status bit (with its companion) for `count` elements
  // from `subindex`.
  void hwSbit(uint32_t bit, uint16_t subindex, uint16_t count);
  void hwCbit(uint32_t bit, uint16_t subindex, uint16_t count);

  // A value buffer of `size` bytes for `count` elements of the mapping's type:
  // kept from the last call unless the mapping is a dynamic array or it is too
  // small. Size below 1: no buffer (null), length 0, one element. Throws
  // ManException when size or count exceed MAX_FIELD.
  char* buffer(int64_t size, int64_t count, const imapHw2Kiv* mapping);

  qelConn* m_pConn = nullptr;
  mapHw2Kiv* m_pMapper = nullptr;

 private:
  void allocate(size_t size);
  // The current buffer is the one `buffer` made and has room for `size` bytes.
  bool holds(size_t size) const;

  const char* m_Buffer = nullptr;
  size_t m_Capacity = 0;
};

#endif
