// Stand-in for the platform's long value: a 32-bit signed integer, as the
// platform's "long" is on its 32-bit systems (script times are such values).
#pragma once

#include "Variable.hxx"

class LongVar : public ValueVar<LongVar, int32_t, LONG_VAR> {
 public:
  using ValueVar::ValueVar;
};
