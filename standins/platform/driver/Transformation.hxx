// Stand-in for the driver framework's transformation: converts the values of one
// address between the platform's values and the driver's value buffers. Drivers
// derive from it; the framework converts through a copy made by `clone` and deletes
// the copy after the call.
//
// Buffers: item i of a buffer lies at sub-index i; what an item is, and its size in
// bytes (`itemSize`), is the driver's.
#pragma once

#include <cstdint>

#include "Variable.hxx"

class RecVar;

class Transformation {
 public:
  // The base's transformation type.
  static constexpr int32_t TransUndefinedType = 0;

  Transformation() = default;
  Transformation(const Transformation&) = delete;
  Transformation& operator=(const Transformation&) = delete;
  virtual ~Transformation();

  virtual int32_t isA() const;
  virtual bool isA(int32_t type) const;
  // Writes `value` as the item at `subindex` into the buffer of `length` bytes; false
  // when it cannot.
  virtual bool toPeriph(char* buffer, uint16_t length, const Variable& value, uint16_t subindex) const = 0;
  // Records: the base converts none (the stand-in carries no record values).
  virtual bool toPeriph(char* buffer, uint16_t length, const RecVar& value) const;
  // A new value of the item at `subindex`, or null; the caller owns it.
  virtual Variable* toVar(const char* buffer, uint16_t length, uint16_t subindex) const = 0;
  // The base: the item at sub-index 0 and a count of 1 (null and 0 when that fails).
  virtual Variable* toVar(const char* buffer, uint16_t length, uint32_t& count) const;
  virtual int itemSize() const = 0;
  // The base: 1.
  virtual uint32_t getNumberOfElements() const;
  virtual Transformation* clone() const = 0;
  // The base: NOTYPE_VAR.
  virtual VariableType getVariableType() const;
};
