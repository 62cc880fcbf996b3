// Stand-in for the platform's value class holding one byte.
#pragma once

#include "Variable.hxx"

class CharVar : public ValueVar<CharVar, char, CHAR_VAR> {
 public:
  using ValueVar::ValueVar;
};
