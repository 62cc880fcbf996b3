// Stand-in for the driver framework's address configuration of one datapoint element:
// the hardware address text, transformation type, mode and subindex, and the
// transformation that the driver attaches.
#pragma once

#include <cstdint>
#include <memory>

#include "CharString.hxx"
#include "Transformation.hxx"

class PeriphAddr {
 public:
  PeriphAddr(const CharString& address, int32_t transformationType, uint8_t mode, uint16_t subindex);
  PeriphAddr(const PeriphAddr&) = delete;
  PeriphAddr& operator=(const PeriphAddr&) = delete;
  ~PeriphAddr();

  const CharString& getAddress() const { return address_; }
  int32_t getTransformationType() const { return transformationType_; }
  // The address mode: the direction in the lowest four bits, flags above.
  uint8_t getMode() const { return mode_; }
  // The direction (the mode's lowest four bits): 1 output, 2 input, 3 input by single
  // query, 4 input by polling, 5 input and output.
  uint8_t getDirection() const { return mode_ & 0x0F; }
  uint16_t getSubindex() const { return subindex_; }

  // Takes over `transformation` (may be null) and deletes the one held before.
  void setTransform(Transformation* transformation);
  // The held transformation or null; the address keeps it.
  Transformation* getTransform() const { return transformation_.get(); }
  // Hands the transformation to the caller, who deletes it; the address has none then.
  Transformation* removeTransform() { return transformation_.release(); }

 private:
  CharString address_;
  int32_t transformationType_;
  uint8_t mode_;
  uint16_t subindex_;
  std::unique_ptr<Transformation> transformation_;
};
