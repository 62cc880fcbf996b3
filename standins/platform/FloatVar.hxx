// Stand-in for the platform's value class holding a 64-bit float.
#pragma once

#include "Variable.hxx"

class FloatVar : public ValueVar<FloatVar, double, FLOAT_VAR> {
 public:
  using ValueVar::ValueVar;
};
