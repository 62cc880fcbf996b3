// Stand-in for the platform's value class holding a 32-bit signed integer.
#pragma once

#include "Variable.hxx"

class IntegerVar : public ValueVar<IntegerVar, int32_t, INTEGER_VAR> {
 public:
  using ValueVar::ValueVar;
};
