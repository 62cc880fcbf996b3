#include "LogMask.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// As "%x" into a 32-bit value: a sign negates in 32 bits, more than 32 bits gives every bit.
TEST(LogMask, ReadsAHexadecimalNumberIntoThirtyTwoBits) {
  struct Case {
    const char* text;
    bool read;
    uint32_t mask;
  };
  const Case cases[] = {
      {"30000", true, 0x30000},         {"ffffffff", true, 0xFFFFFFFF},  {"0x1f", true, 0x1F},
      {"1ffffffff", true, 0xFFFFFFFF},  {" 4", true, 0x4},               {"-2", true, 0xFFFFFFFE},
      {"-1ffffffff", true, 0xFFFFFFFF}, {"+10 trailing", true, 0x10},    {"", false, 0xABC},
      {"zz", false, 0xABC},             {"-", false, 0xABC},
  };
  for (const Case& c : cases) {
    int32_t mask = static_cast<int32_t>(0xABC);
    EXPECT_EQ(parseLogMask(c.text, mask), c.read) << c.text;
    EXPECT_EQ(static_cast<uint32_t>(mask), c.mask) << c.text;
  }
  int32_t untouched = 7;
  EXPECT_FALSE(parseLogMask(nullptr, untouched));
  EXPECT_EQ(untouched, 7);
}

}  // namespace
