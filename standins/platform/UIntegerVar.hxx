// Stand-in for the platform's value class holding a 32-bit unsigned integer.
#pragma once

#include "Variable.hxx"

class UIntegerVar : public ValueVar<UIntegerVar, uint32_t, UINTEGER_VAR> {
 public:
  using ValueVar::ValueVar;
};
