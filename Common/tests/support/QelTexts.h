// For the value holders' text tests: a holder's dump, and tokens parsed into a holder.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Qel2Dpe.h"

inline std::string dumpOf(const kiv_vars& v) {
  CharString out;
  qel::dump(out, &v);
  return out.c_str();
}

// The parsed holder's dump, or "qelDataEx".
inline std::string initOf(int type, const std::vector<const char*>& texts, int first = 0) {
  pvector<char*> tokens;
  for (const char* text : texts) tokens.add(common::strdup(text));
  kiv_vars v;
  v.type = type;
  try {
    const int count = qel::init(&v, tokens, first);
    EXPECT_EQ(count, tokens.len());
    v.size = count - first;
  } catch (const qelDataEx&) {
    EXPECT_EQ(v.pVoid, nullptr);
    EXPECT_EQ(v.size, 0);
    return "qelDataEx";
  }
  return dumpOf(v);
}
