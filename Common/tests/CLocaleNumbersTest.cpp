// The number texts as every system reads them: the bits are those of the correctly rounded
// value (glibc's strtod and strtof), on Linux and under Windows alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "CLocaleNumbers.h"

namespace {

template <class Bits, class T>
Bits bitsOf(T value) {
  Bits bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

TEST(CLocaleNumbers, FloatAndDoubleTextsGiveTheSameBitsOnEverySystem) {
  struct Case {
    const char* text;
    uint32_t floatBits;
    uint64_t doubleBits;
    long read;  // characters taken
  };
  const Case cases[] = {
      // The largest float; read as a double first it rounded beyond it, to infinity.
      {"3.40282347e+38", 0x7f7fffff, 0x47efffffe091ff3d, 14},
      {"-3.40282347e+38", 0xff7fffff, 0xc7efffffe091ff3d, 15},
      {"3.40282357e+38", 0x7f800000, 0x47effffff058f701, 14},
      // Just off the half-way point between two floats: rounded twice, the one bit beside.
      {"1.0000000596046447755", 0x3f800001, 0x3ff0000010000000, 21},
      {"1.0000001788139343261", 0x3f800001, 0x3ff0000030000000, 21},
      // An integer times a power of ten, rounded on the x87 unit first to 64 bits, then to 53.
      {"-1.40726078e+27", 0xec9181e2, 0xc592303c3efc65d9, 15},
      {"9.49452995e+24", 0x68fb5170, 0x451f6a2dffec958b, 14},
      {"1.17549435e-38", 0x00800000, 0x380fffffff9fdba8, 14},
      {"1.4e-45", 0x00000001, 0x369ff868bf4d956a, 7},
      {"4.9406564584124654e-324", 0x00000000, 0x0000000000000001, 23},
      // Beyond the range: infinity or zero, with the sign.
      {"1e39", 0x7f800000, 0x48078287f49c4a1d, 4},
      {"-1e400", 0xff800000, 0xfff0000000000000, 6},
      {"1e99999999999999999999", 0x7f800000, 0x7ff0000000000000, 22},
      {"1e-46", 0x00000000, 0x366244ce242c5561, 5},
      {"-1e-400", 0x80000000, 0x8000000000000000, 7},
      {"0.00000000000000000000000000000000000000000000000000001e-300", 0, 0, 60},
      // The forms the C library knows beside plain decimals.
      {"0x1p-3", 0x3e000000, 0x3fc0000000000000, 6},
      {"-0x1.8p1", 0xc0400000, 0xc008000000000000, 8},
      {"0x1.fffffep127", 0x7f7fffff, 0x47efffffe0000000, 14},
      {"0x1p-150", 0x00000000, 0x3690000000000000, 8},
      {"0xg", 0, 0, 1},
      {"0x-1", 0, 0, 1},
      {"-Infinity", 0xff800000, 0xfff0000000000000, 9},
      {"inf", 0x7f800000, 0x7ff0000000000000, 3},
      {"NaN", 0x7fc00000, 0x7ff8000000000000, 3},
      {"-nan", 0xffc00000, 0xfff8000000000000, 4},
      // Blanks and a sign before, other text after.
      {" \t+2.5e1x", 0x41c80000, 0x4039000000000000, 8},
      {"1,5", 0x3f800000, 0x3ff0000000000000, 1},
      {"1e+", 0x3f800000, 0x3ff0000000000000, 1},
      {".5", 0x3f000000, 0x3fe0000000000000, 2},
      // No number.
      {"--1", 0, 0, 0},
      {"+-1", 0, 0, 0},
      {".", 0, 0, 0},
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    char* end = nullptr;
    EXPECT_EQ(bitsOf<uint32_t>(CLocaleNumbers::toFloat(c.text, &end)), c.floatBits);
    EXPECT_EQ(end - c.text, c.read);
    EXPECT_EQ(bitsOf<uint64_t>(CLocaleNumbers::toDouble(c.text, &end)), c.doubleBits);
    EXPECT_EQ(end - c.text, c.read);
  }
}

}  // namespace
