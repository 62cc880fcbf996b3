// Stand-in for the platform's value class holding a bit.
#pragma once

#include "Variable.hxx"

class BitVar : public ValueVar<BitVar, bool, BIT_VAR> {
 public:
  using ValueVar::ValueVar;
};
