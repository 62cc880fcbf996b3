// The number texts as every system reads them: the bits are those of the correctly rounded
// value (glibc's strtod and strtof), on Linux and under Windows alike; the characters taken and
// ERANGE are those of the system's own strtod and strtof.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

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

// What one reader made of a text: the value's bits, the characters taken, whether it set ERANGE.
template <class Bits>
struct Reading {
  Bits bits;
  long read;
  bool outOfRange;
  bool operator==(const Reading& other) const {
    return bits == other.bits && read == other.read && outOfRange == other.outOfRange;
  }
};

template <class Bits, class Read>
Reading<Bits> readingOf(const std::string& text, Read read) {
  char* end = nullptr;
  errno = 0;
  const Bits bits = bitsOf<Bits>(read(text.c_str(), &end));
  return {bits, static_cast<long>(end - text.c_str()), errno == ERANGE};
}

template <class Bits>
void PrintTo(const Reading<Bits>& reading, std::ostream* out) {
  *out << std::hex << "bits 0x" << static_cast<uint64_t>(reading.bits) << std::dec << ", " << reading.read
       << " characters" << (reading.outOfRange ? ", ERANGE" : "");
}

// The C library's own readers are the reference: value, characters taken and errno, and the
// value again without an end pointer.
template <class Bits, class Ours, class Library>
void expectReadAsTheCLibrary(const std::string& text, Ours ours, Library library) {
  const Reading<Bits> expected = readingOf<Bits>(text, library);
  EXPECT_EQ(readingOf<Bits>(text, ours), expected);
  EXPECT_EQ(bitsOf<Bits>(ours(text.c_str(), nullptr)), expected.bits);
}

TEST(CLocaleNumbers, TextsReadAsTheCLibraryReadsThem) {
  constexpr size_t kManyDigits = (size_t{1} << 24) + 1000;
  const std::vector<std::string> texts = {
      // "0x" without a hexadecimal digit is the number 0: no infinity or NaN follows it.
      "0xinf",
      "0XNaN",
      " -0xInfinity",
      "0x.p1",
      "0x.8p1",
      // An exponent's sign is followed by its digits, not by another sign.
      "0x1p+-1",
      "0x1.8p+-2",
      "0x1p-+1",
      "0x1p--1",
      "1e+-1",
      "1e-+1",
      // An integer times a power of ten in range, written with a long exponent.
      "0." + std::string(422, '0') + "140726078e450",
      "-0." + std::string(400, '0') + "949452995e425",
      "1.40726078e0000000000000000000027",
      "140726078e-00000000000000000000000001",
      // Beyond the range, in more digits than a counter of 2^24 holds.
      "0." + std::string(kManyDigits, '0') + "1e" + std::to_string(kManyDigits - 222700),
      "1" + std::string(kManyDigits, '0') + "e-" + std::to_string(kManyDigits - 500),
      "0." + std::string(kManyDigits, '0') + "1e" + std::to_string(kManyDigits - 500),
      // Overflow, underflow, subnormal results exact and not, and the smallest normal number
      // reached by rounding from below.
      "1e400",
      "-1e400",
      "1e-400",
      "3.40282357e+38",
      "1e39",
      "1e-46",
      "1e99999999999999999999",
      "0e999999",
      "-0x0p99999",
      "4.9406564584124654e-324",
      "2.2250738585072011e-308",
      "2.2250738585072014e-308",
      "2.2250738585072013e-308",
      "1.4e-45",
      "1.1754942e-38",
      "1.17549435e-38",
      "0x1p-1074",
      "0x1p-1075",
      "0x1p-149",
      "0x1.fffffffffffff8p-1023",
      "0x1.ffffffp-127",
      "1.40129846432481707092372958328991613128026194187651577175706828388979108268586060148663818836212158"
      "203125e-45",
      "1.1754942106924410754870294448492873488270524287458933338571745305715888704756189042655023513361811637"
      "87841796875e-38",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    expectReadAsTheCLibrary<uint64_t>(text, CLocaleNumbers::toDouble,
                                      [](const char* s, char** end) { return std::strtod(s, end); });
    expectReadAsTheCLibrary<uint32_t>(text, CLocaleNumbers::toFloat,
                                      [](const char* s, char** end) { return std::strtof(s, end); });
  }
}

// A hexadecimal text whose subnormal result is not exact, or which reaches the smallest normal
// number only by rounding: glibc reports the underflow, MinGW-w64's strtod does not. The readers
// report it on every system.
TEST(CLocaleNumbers, HexadecimalUnderflowReportedAsGlibcReportsIt) {
  struct Case {
    const char* text;
    uint32_t floatBits;
    bool floatOutOfRange;
    uint64_t doubleBits;
    bool doubleOutOfRange;
  };
  const Case cases[] = {
      {"0x1.8p-1074", 0x00000000, true, 0x0000000000000002, true},
      {"0x1.00000000000000000000001p-1074", 0x00000000, true, 0x0000000000000001, true},
      {"0x1.8p-149", 0x00000002, true, 0x36a8000000000000, false},
      {"0x1.fffffffffffffp-1023", 0x00000000, true, 0x0010000000000000, true},
      {"-0x1.fffffep-127", 0x80800000, true, 0xb80fffffe0000000, false},
      {"0x1.fffffe8p-127", 0x00800000, true, 0x380fffffe8000000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const long read = static_cast<long>(std::strlen(c.text));
    EXPECT_EQ(readingOf<uint32_t>(c.text, CLocaleNumbers::toFloat),
              (Reading<uint32_t>{c.floatBits, read, c.floatOutOfRange}));
    EXPECT_EQ(readingOf<uint64_t>(c.text, CLocaleNumbers::toDouble),
              (Reading<uint64_t>{c.doubleBits, read, c.doubleOutOfRange}));
  }
}

}  // namespace
