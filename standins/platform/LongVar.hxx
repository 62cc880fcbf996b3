// Stand-in for the platform's value class holding a 64-bit signed integer.
#pragma once

#include "Variable.hxx"

class LongVar : public ValueVar<LongVar, int64_t, LONG_VAR> {
 public:
  using ValueVar::ValueVar;
};
