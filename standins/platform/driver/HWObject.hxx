// Stand-in for the driver framework's hardware object: one hardware address with its
// value buffer, status bits, element count, source type and time, carried between the
// framework and the driver.
//
// The object owns its value buffer, an array made with `new char[]`: `setData` takes a
// buffer over and frees the previous one, `cutData` hands it back to the caller.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>

#include "CharString.hxx"
#include "TimeVar.hxx"

// How the value of an object came about: spontaneously, by a poll, a single query or
// a general query.
enum ObjectSourceType : int32_t { srcSpont = 0, srcPolled = 1, srcSingleQ = 2, srcGeneralQ = 3 };

class HWObject {
 public:
  static constexpr uint32_t STATUS_BITS = 128;
  // Bit b below this has the companion bit b + COMPANION_OFFSET, which marks b as defined.
  static constexpr uint32_t COMPANION_OFFSET = 64;
  // The status bit that marks a value as invalid.
  static constexpr uint32_t INVALID_BIT = 2;
  using StatusBits = std::bitset<STATUS_BITS>;

  HWObject() = default;
  HWObject(const HWObject&) = delete;
  HWObject& operator=(const HWObject&) = delete;
  virtual ~HWObject();

  // A fresh, empty object of the same kind (not a copy); the caller owns it.
  virtual HWObject* clone() const;

  const CharString& getAddress() const { return address_; }
  void setAddress(const CharString& address) { address_ = address; }
  // The value type of the address (the driver's choice of codes).
  int32_t getType() const { return type_; }
  void setType(int32_t type) { type_ = type; }
  // Buffer length in bytes.
  uint16_t getDlen() const { return dlen_; }
  void setDlen(uint16_t length) { dlen_ = length; }
  uint16_t getSubindex() const { return subindex_; }
  void setSubindex(uint16_t subindex) { subindex_ = subindex; }
  uint16_t getNumberOfElements() const { return elements_; }
  void setNumberOfElements(uint16_t count) { elements_ = count; }

  // The buffer, or null; the object keeps it.
  char* getData() const { return data_.get(); }
  // Takes over `data` (made with `new char[]`, may be null) and frees the previous buffer.
  void setData(char* data);
  // Hands the buffer to the caller, who frees it with `delete[]`; the object has none then.
  char* cutData() { return data_.release(); }

  // Sets bit b, and for b below COMPANION_OFFSET its companion; false for b outside the set.
  bool setSbit(uint32_t bit);
  // Clears bit b, and for b below COMPANION_OFFSET sets its companion; false outside the set.
  bool clearSbit(uint32_t bit);
  bool isSbit(uint32_t bit) const { return bit < STATUS_BITS && status_.test(bit); }
  const StatusBits& getStatus() const { return status_; }

  ObjectSourceType getObjSrcType() const { return source_; }
  void setObjSrcType(ObjectSourceType source) { source_ = source; }

  // Time of the value; a default TimeVar (the epoch) means "now" to the framework.
  const TimeVar& getOrgTime() const { return orgTime_; }
  void setOrgTime(const TimeVar& time) { orgTime_ = time; }

 private:
  CharString address_;
  int32_t type_ = 0;
  uint16_t dlen_ = 0;
  uint16_t subindex_ = 0;
  uint16_t elements_ = 0;
  std::unique_ptr<char[]> data_;
  StatusBits status_;
  ObjectSourceType source_ = srcSpont;
  TimeVar orgTime_;
};
