// A gathering cycle that cannot go on: the archive event's code and text.
#pragma once

#include <cstdint>

#include "ManCommon.h"

class qryGatherEx : public ManException {
 public:
  qryGatherEx(int32_t code, const CharString& text) : ManException(text), m_Code(code) {}
  int32_t code() const { return m_Code; }

 private:
  int32_t m_Code;
};
