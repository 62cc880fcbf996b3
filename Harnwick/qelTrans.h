#ifndef HARNWICK_QELTRANS_H
#define HARNWICK_QELTRANS_H

#include <cstdint>

#include "Transformation.hxx"

class mapHw2Kiv;

// The driver's transformation of one address: converts between the element's
// platform values and the address's middleware value type, with the
// converters of the element type and middleware type of the address mapping.
//
// Towards the device a dynamic element, and a string of any element, goes as
// a value holder (kiv_vars) whose reference is the buffer's first word; the
// write road takes the holder out. The mapping is not owned: the address
// mapping takes the transformation off its address before the mapping goes.
class qelTrans : public Transformation {
 public:
  explicit qelTrans(mapHw2Kiv* hwMap) : m_hwMap(hwMap) {}

  using Transformation::toPeriph;
  using Transformation::toVar;

  bool toPeriph(char* buffer, uint16_t length, const Variable& value, uint16_t subindex) const override;
  Variable* toVar(const char* buffer, uint16_t length, uint16_t subindex) const override;
  // The middleware type's item size; 0 outside 1001 ... 1008.
  int itemSize() const override;
  Transformation* clone() const override;

  mapHw2Kiv* m_hwMap;

 private:
  // The error line "qelTrans::<operation>: <address> - <text>".
  void error(const char* operation, const char* text) const;
};

#endif
