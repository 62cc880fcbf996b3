// Stand-in for the platform's value type codes (`Variable::isA`).
//
// A list type is its element type plus 0xA0000. The codes of TIME_VAR to CHAR_VAR and
// their lists are the platform's; LONG_VAR, its list and DYNDYN_VAR take codes that the
// platform's named types leave free.
#pragma once

#include <cstdint>

enum VariableType : int32_t {
  NOTYPE_VAR = 0x10000,
  TIME_VAR = 0x30000,
  BIT_VAR = 0x40000,
  INTEGER_VAR = 0x50000,
  UINTEGER_VAR = 0x60000,
  FLOAT_VAR = 0x70000,
  TEXT_VAR = 0x80000,
  LONG_VAR = 0x90000,  // 32-bit signed integer (the platform's "long")
  CHAR_VAR = 0xA0000,
  DYNTIME_VAR = 0xD0000,
  DYNBIT_VAR = 0xE0000,
  DYNINTEGER_VAR = 0xF0000,
  DYNUINTEGER_VAR = 0x100000,
  DYNFLOAT_VAR = 0x110000,
  DYNTEXT_VAR = 0x120000,
  DYNLONG_VAR = 0x130000,
  DYNCHAR_VAR = 0x140000,
  DYNDYN_VAR = 0x150000,  // a list whose elements are lists (query answer tables)
};

// Distance from a scalar type code to the code of its list.
constexpr int32_t DYN_VAR_OFFSET = 0xA0000;

// The list code for a list of `elementType`: the scalar types get theirs, a list of
// lists is DYNDYN_VAR, anything else NOTYPE_VAR.
VariableType dynTypeOf(VariableType elementType);
