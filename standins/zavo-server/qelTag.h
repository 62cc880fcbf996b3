// Stand-in for the middleware server library's tag: one named value of a
// property, with its middleware type and a platform value holder, converted
// between the two through the toolkit's conversion tables.
#pragma once

#include "DpeVars.h"
#include "kivData.h"

class qelTag {
 public:
  explicit qelTag(int type) : m_Type(type) {}
  qelTag(const qelTag&) = delete;
  qelTag& operator=(const qelTag&) = delete;

  // The middleware type (1001 ... 1008).
  int* type() { return &m_Type; }
  // The platform holder; its address stays the same for the tag's life.
  DPE_VARS* value() { return &m_Value; }
  bool hasPvssData() const { return m_Value.size > 0; }

  // Adds the holder's value to `out` under `name`; nothing without data.
  // Throws `qelFuncEx` when the pair of types has no conversion.
  void pvss2kiv(const char* name, kivData* out) const;
  // Takes the value of `name` from `in` into the holder, which is emptied
  // when `in` has no such tag. Throws `qelFuncEx` when the pair of types has
  // no conversion and `qelDataEx` when the value cannot be taken.
  void kiv2pvss(const char* name, const kivData& in);

 private:
  int m_Type;
  DPE_VARS m_Value;
};
