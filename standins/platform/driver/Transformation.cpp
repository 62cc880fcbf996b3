/*
 * Base transformation: undefined type, no conversion of a record to the periphery, a single
 * element of no variable type.
 */
#include "Transformation.hxx"

Transformation::~Transformation() = default;

int32_t Transformation::isA() const {
  return TransUndefinedType;
}

bool Transformation::isA(int32_t type) const {
  return type == isA();
}

bool Transformation::toPeriph(char*, uint16_t, const RecVar&) const {
  return false;
}

// Converts only the item at subindex 0, so count is 1 when it converts and 0 when it gives null.
Variable* Transformation::toVar(const char* buffer, uint16_t length, uint32_t& count) const {
  Variable* value = toVar(buffer, length, uint16_t{0});
  count = value ? 1 : 0;
  return value;
}

uint32_t Transformation::getNumberOfElements() const {
  return 1;
}

VariableType Transformation::getVariableType() const {
  return NOTYPE_VAR;
}
