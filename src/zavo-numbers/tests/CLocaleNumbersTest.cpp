// The number texts as every system reads them: the bits are those of the correctly rounded
// value (glibc's strtod and strtof), on Linux and under Windows alike; the characters taken and
// ERANGE are those of the system's own strtod and strtof.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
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

// The exact decimal digits of mantissa × 2^exponent (exponent below 0), whose point is
// `exponent` places from their end: mantissa × 5^-exponent.
std::string decimalDigitsOf(uint64_t mantissa, int exponent) {
  std::vector<int> digits;  // the lowest first
  for (; mantissa != 0; mantissa /= 10) digits.push_back(static_cast<int>(mantissa % 10));
  for (int i = 0; i < -exponent; ++i) {
    int carry = 0;
    for (int& digit : digits) {
      carry += digit * 5;
      digit = carry % 10;
      carry /= 10;
    }
    for (; carry != 0; carry /= 10) digits.push_back(carry % 10);
  }
  std::string text;
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) text += static_cast<char>('0' + *digit);
  return text;
}

// Texts at the two places where an underflow is decided, the boundaries of exactness: subnormal
// numbers and the number half-way below the smallest normal one (tinier texts round below the
// normal range, ERANGE when not exact), written to their last digit of some 750, changed there,
// continued, and cut short. Only the last places or the first digits tell them apart.
TEST(CLocaleNumbers, UnderflowDecidedAtTheLastDigitOfTheBoundary) {
  enum Edit { kExact, kAsInteger, kLastUp, kLastDown, kDigitAfter, kZerosAfter, kFirst19, kFirst25Up };
  struct Case {
    const char* what;
    uint64_t mantissa;
    int exponent;
    Edit edit;
    uint32_t floatBits;
    bool floatOutOfRange;
    uint64_t doubleBits;
    bool doubleOutOfRange;
  };
  constexpr uint64_t kHalfWayDouble = (uint64_t{1} << 54) - 1;  // × 2^-1076
  constexpr uint64_t kHalfWayFloat = (uint64_t{1} << 25) - 1;   // × 2^-151
  const Case cases[] = {
      {"the least subnormal double", 1, -1074, kExact, 0, true, 0x1, false},
      {"the least subnormal double", 1, -1074, kAsInteger, 0, true, 0x1, false},
      {"the least subnormal double", 1, -1074, kZerosAfter, 0, true, 0x1, false},
      {"the least subnormal double", 1, -1074, kLastUp, 0, true, 0x1, true},
      {"the least subnormal double", 1, -1074, kDigitAfter, 0, true, 0x1, true},
      {"a subnormal double with zero bits", 0xabcdef00, -1074, kExact, 0, true, 0xabcdef00, false},
      {"a subnormal double with zero bits", 0xabcdef00, -1074, kLastDown, 0, true, 0xabcdef00, true},
      {"a subnormal double with zero bits", 0xabcdef00, -1074, kFirst25Up, 0, true, 0xabcdef00, true},
      {"half-way below the least normal double", kHalfWayDouble, -1076, kExact, 0, true, 0x0010000000000000, false},
      {"half-way below the least normal double", kHalfWayDouble, -1076, kAsInteger, 0, true, 0x0010000000000000, false},
      {"half-way below the least normal double", kHalfWayDouble, -1076, kLastDown, 0, true, 0x0010000000000000, true},
      {"half-way below the least normal double", kHalfWayDouble, -1076, kDigitAfter, 0, true, 0x0010000000000000, false},
      {"half-way below the least normal double", kHalfWayDouble, -1076, kFirst19, 0, true, 0x0010000000000000, true},
      {"half-way below the least normal double", kHalfWayDouble, -1076, kFirst25Up, 0, true, 0x0010000000000000, false},
      {"half-way below the least normal float", kHalfWayFloat, -151, kExact, 0x00800000, false, 0x380ffffff0000000, false},
      {"half-way below the least normal float", kHalfWayFloat, -151, kLastDown, 0x00800000, true, 0x380ffffff0000000, false},
      {"half-way below the least normal float", kHalfWayFloat, -151, kFirst19, 0x00800000, true, 0x380ffffff0000000, false},
      {"a subnormal float", 3, -149, kExact, 0x3, false, 0x36b8000000000000, false},
      {"a subnormal float", 3, -149, kDigitAfter, 0x3, true, 0x36b8000000000000, false},
      // 3/4 and 1/4 of the last place above a subnormal float: glibc's strtof rounds the first
      // down and misses the underflow of the second.
      {"(2^22 + 3/4) x 2^-149", (uint64_t{1} << 24) + 3, -151, kExact, 0x400001, true, 0x3800000030000000, false},
      {"(2^22 + 1/4) x 2^-149", (uint64_t{1} << 24) + 1, -151, kExact, 0x400000, true, 0x3800000010000000, false},
  };
  for (const Case& c : cases) {
    std::string digits = decimalDigitsOf(c.mantissa, c.exponent);
    const int exponent = static_cast<int>(digits.size()) - 1 + c.exponent;  // of "d.ddd"
    digits.erase(digits.find_last_not_of('0') + 1);
    switch (c.edit) {
      case kLastUp: ++digits.back(); break;
      case kLastDown: --digits.back(); break;
      case kDigitAfter: digits += '1'; break;
      case kZerosAfter: digits += "000"; break;
      case kFirst19: digits.resize(19); break;
      case kFirst25Up: digits.resize(25), ++digits.back(); break;
      default: break;
    }
    const std::string text = c.edit == kAsInteger
                                 ? decimalDigitsOf(c.mantissa, c.exponent) + "e" + std::to_string(c.exponent)
                                 : digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exponent);
    SCOPED_TRACE(std::string(c.what) + " edited " + std::to_string(c.edit) + ": " + text);
    const long read = static_cast<long>(text.size());
    EXPECT_EQ(readingOf<uint32_t>(text, CLocaleNumbers::toFloat),
              (Reading<uint32_t>{c.floatBits, read, c.floatOutOfRange}));
    EXPECT_EQ(readingOf<uint64_t>(text, CLocaleNumbers::toDouble),
              (Reading<uint64_t>{c.doubleBits, read, c.doubleOutOfRange}));
  }
}

// "nan(sequence)" as glibc reads it, on every system: the sequence read as strtoull reads it in
// base 0 gives the payload, in the mantissa's bits below the quiet one, when it is all that
// number; a number beyond 64 bits sets ERANGE as strtoull does. Without its ")" the sequence is
// no part of the number.
TEST(CLocaleNumbers, NaNSequencesReadAsGlibcReadsThem) {
  struct Case {
    const char* text;
    uint32_t floatBits;
    uint64_t doubleBits;
    long read;
    bool outOfRange;
  };
  const Case cases[] = {
      {"nan(123)", 0x7fc0007b, 0x7ff800000000007b, 8, false},
      {"-NaN(0X1f)x", 0xffc0001f, 0xfff800000000001f, 10, false},
      {"nan(0777)", 0x7fc001ff, 0x7ff80000000001ff, 9, false},
      {"NAN(0x400001)", 0x7fc00001, 0x7ff8000000400001, 13, false},
      {"nan(0xfffffffffffff)", 0x7fffffff, 0x7fffffffffffffff, 20, false},
      {"nan(0x10000000000000)", 0x7fc00000, 0x7ff8000000000000, 21, false},
      {"nan(18446744073709551615)", 0x7fffffff, 0x7fffffffffffffff, 25, false},
      {"nan(18446744073709551616)", 0x7fffffff, 0x7fffffffffffffff, 25, true},
      {"-nan(0xfffffffffffffffff)", 0xffffffff, 0xffffffffffffffff, 25, true},
      {"nan(99999999999999999999999x)", 0x7fc00000, 0x7ff8000000000000, 29, true},
      // Not all a number: no payload.
      {"nan(09)", 0x7fc00000, 0x7ff8000000000000, 7, false},
      {"nan(0x)", 0x7fc00000, 0x7ff8000000000000, 7, false},
      {"nan(0xg)", 0x7fc00000, 0x7ff8000000000000, 8, false},
      {"nan(1_)", 0x7fc00000, 0x7ff8000000000000, 7, false},
      {"nan(_)", 0x7fc00000, 0x7ff8000000000000, 6, false},
      {"nan()", 0x7fc00000, 0x7ff8000000000000, 5, false},
      // No sequence.
      {"nan(12", 0x7fc00000, 0x7ff8000000000000, 3, false},
      {"nan(1 )", 0x7fc00000, 0x7ff8000000000000, 3, false},
      {"nan(-1)", 0x7fc00000, 0x7ff8000000000000, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(readingOf<uint32_t>(c.text, CLocaleNumbers::toFloat),
              (Reading<uint32_t>{c.floatBits, c.read, c.outOfRange}));
    EXPECT_EQ(readingOf<uint64_t>(c.text, CLocaleNumbers::toDouble),
              (Reading<uint64_t>{c.doubleBits, c.read, c.outOfRange}));
  }
}

// Long texts, read through a short one of the same value: the digits beyond the 800th decide
// the rounding of a half-way point, or count to the order before the point; no number, or an
// infinity, before a long text; a short number before one. glibc reads them so; the C runtime
// that MinGW-w64 links read the fourth as 0, beyond the range.
TEST(CLocaleNumbers, LongTextsReadAsTheirValueOnEverySystem) {
  const std::string zeros(70000, '0');
  const std::string halfWayAboveOne = "1.00000000000000011102230246251565404236316680908203125";  // 1 + 2^-53
  std::string manyDigits;
  while (manyDigits.size() < zeros.size()) manyDigits += "1234567890";
  struct Case {
    std::string text;
    uint32_t floatBits;
    uint64_t doubleBits;
    long read;
  };
  const Case cases[] = {
      {halfWayAboveOne + zeros + "1", 0x3f800000, 0x3ff0000000000001, -1},
      {halfWayAboveOne + zeros, 0x3f800000, 0x3ff0000000000000, -1},
      {"-0x1.00000000000008" + zeros + "1p0", 0xbf800000, 0xbff0000000000001, -1},
      {"0." + zeros + "31415926535897932384626e70005", 0x46f56fda, 0x40deadfb4c5d390c, -1},
      {zeros + ".e5", 0, 0, -1},
      {"e" + zeros, 0, 0, 0},
      {".e1" + zeros, 0, 0, 0},
      {"infinity" + zeros, 0x7f800000, 0x7ff0000000000000, 8},
      {manyDigits + ".5E-69990", 0x4e932c06, 0x41d26580b487e6b7, -1},
      {"0." + manyDigits + "e1", 0x3f9e0652, 0x3ff3c0ca428c59fb, -1},
      {"1.5 " + manyDigits, 0x3fc00000, 0x3ff8000000000000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    const long read = c.read < 0 ? static_cast<long>(c.text.size()) : c.read;
    EXPECT_EQ(readingOf<uint32_t>(c.text, CLocaleNumbers::toFloat), (Reading<uint32_t>{c.floatBits, read, false}));
    EXPECT_EQ(readingOf<uint64_t>(c.text, CLocaleNumbers::toDouble), (Reading<uint64_t>{c.doubleBits, read, false}));
  }
}

// A hexadecimal text of 2^29 zeros after its point and more balances an exponent beyond an
// int (2^31 bits): 0x0.000…1p2147483653 is 2, 0x1000…p-2147483651 is 1/8. Each is read once
// (they take seconds under the sanitizers), one as a double, one as a float. A 32-bit process
// that cannot hold such a text skips them.
TEST(CLocaleNumbers, LongTextsBalancingAnExponentBeyondAnIntReadAsTheirValue) {
  constexpr size_t kZeros = size_t{1} << 29;
  std::string text;
  try {
    text.reserve(kZeros + 32);
  } catch (const std::bad_alloc&) {
    GTEST_SKIP() << "no room for a text of " << kZeros << " characters";
  }
  text.assign("0x0.").append(kZeros, '0').append("1p2147483653");
  EXPECT_EQ(readingOf<uint64_t>(text, CLocaleNumbers::toDouble),
            (Reading<uint64_t>{0x4000000000000000, static_cast<long>(text.size()), false}));
  text.assign("-0x1").append(kZeros, '0').append("p-2147483651");
  EXPECT_EQ(readingOf<uint32_t>(text, CLocaleNumbers::toFloat),
            (Reading<uint32_t>{0xbe000000, static_cast<long>(text.size()), false}));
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
