/*
 * Tests Converter's text rules: type names, the bool words, two-digit hex bytes, strict decimals
 * clamped to their range, floats as bit patterns, and percent escaping. The table tests run each
 * text through failureText and count the result "no failure" as a success. They then compare
 * either the converted value or the failure message with the expected text.
 */
#include "Converter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "FailureText.h"

using Zavo::Serializer::Converter;
using Zavo::Serializer::EntryType;

namespace {

struct TextCase {
  std::string text;
  std::string expected;  // a value, or the failure text
};

TEST(Converter, TypeNamesReadBackToTheirCodes) {
  const char* const names[] = {"bool",       "byte",        "short",        "int",
                               "long",       "float",       "double",       "string",
                               "bool_array", "byte_array",  "short_array",  "int_array",
                               "long_array", "float_array", "double_array", "string_array"};
  // Codes 0 to 15 follow the enum order, so names[code] is the text for that code in both
  // directions.
  for (int32_t code = 0; code < 16; ++code) {
    const auto type = static_cast<EntryType>(code);
    EXPECT_EQ(Converter::toString(type), names[code]);
    EXPECT_EQ(Converter::strToType(names[code]), type);
  }
  // Matching is exact and case-sensitive: a different case, a trailing space, an empty name and a
  // partial name are all refused.
  for (const char* wrong : {"Int", "int ", "", "array"}) {
    EXPECT_EQ(failureText([&] { Converter::strToType(wrong); }),
              std::string("EntryType ") + wrong + " doesn't exist");
  }
}

TEST(Converter, BoolAcceptsOnlyTrueAndFalse) {
  EXPECT_TRUE(Converter::strToBool("true"));
  EXPECT_FALSE(Converter::strToBool("false"));
  EXPECT_EQ(Converter::toString(true), "true");
  EXPECT_EQ(Converter::toString(false), "false");
  // Only the exact lowercase words are accepted; "1", an empty text and a trailing space all fail.
  for (const char* wrong : {"True", "1", "", "true "}) {
    EXPECT_EQ(failureText([&] { Converter::strToBool(wrong); }),
              std::string("Incorrect value ") + wrong + " for boolean data type (true or false)");
  }
}

TEST(Converter, BytesAreTwoHexDigits) {
  const TextCase cases[] = {
      {"0A", "10"},
      {"0AFF", "10"},  // characters after the pair are ignored
      {"ff", "-1"},
      {"7F", "127"},
      {"80", "-128"},
      {"F", "Incorrect hex string F"},
      {"", "Incorrect hex string "},
      {"G0", "Incorrect hex symbol G"},
      {"0g", "Incorrect hex symbol g"},
  };
  // Lowercase hex is read too. "80" shows that the pair is read as 128 and then stored as a signed
  // byte, -128.
  for (const auto& c : cases) {
    std::string result;
    const std::string failure = failureText([&] { result = std::to_string(Converter::strToByte(c.text)); });
    EXPECT_EQ(failure == "no failure" ? result : failure, c.expected) << "text: " << c.text;
  }
  EXPECT_EQ(Converter::toString(static_cast<signed char>(-1)), "FF");
  EXPECT_EQ(Converter::toString(static_cast<signed char>(10)), "0A");
}

TEST(Converter, DecimalsAreStrictAndClamped) {
  // Leading blanks and "+" are accepted and an empty text gives 0. Trailing characters, a hex
  // prefix and a carriage return fail. Overflow clamps to the int32_t limits instead of failing.
  const TextCase intCases[] = {
      {"42", "42"},
      {"+42", "42"},
      {" \t42", "42"},
      {"-7", "-7"},
      {"", "0"},
      {"2147483647", "2147483647"},
      {"2147483648", "2147483647"},
      {"-2147483648", "-2147483648"},
      {"-99999999999999999999", "-2147483648"},
      {"42 ", "strtoint() : Can't convert string 42  to number"},
      {"4x", "strtoint() : Can't convert string 4x to number"},
      {"+", "strtoint() : Can't convert string + to number"},
      {" ", "strtoint() : Can't convert string   to number"},
      {"0x10", "strtoint() : Can't convert string 0x10 to number"},
      {"1\r", "strtoint() : Can't convert string 1\r to number"},
      {std::string("1\0", 2), std::string("strtoint() : Can't convert string 1 to number")},
  };
  for (const auto& c : intCases) {
    std::string result;
    const std::string failure = failureText([&] { result = std::to_string(Converter::strToInt(c.text)); });
    EXPECT_EQ(failure == "no failure" ? result : failure, c.expected) << "text: " << c.text;
  }
  const TextCase longCases[] = {
      {"9223372036854775807", "9223372036854775807"},
      {"9223372036854775808", "9223372036854775807"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9223372036854775808"},
      {"4294967295", "4294967295"},
      {"12x", "strtolong() : Can't convert string 12x to number"},
  };
  for (const auto& c : longCases) {
    std::string result;
    const std::string failure = failureText([&] { result = std::to_string(Converter::strToLong(c.text)); });
    EXPECT_EQ(failure == "no failure" ? result : failure, c.expected) << "text: " << c.text;
  }
  // A short keeps the low 16 bits of the 32-bit result.
  EXPECT_EQ(Converter::strToShort("70000"), static_cast<int16_t>(70000 - 65536));
  EXPECT_EQ(Converter::strToShort("-1"), -1);
  EXPECT_EQ(Converter::toString(static_cast<int16_t>(-5)), "-5");
  EXPECT_EQ(Converter::toString(std::numeric_limits<int32_t>::min()), "-2147483648");
  EXPECT_EQ(Converter::toString(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

TEST(Converter, FloatsTravelAsTheirBitPatterns) {
  EXPECT_EQ(Converter::toString(1.0f), "1065353216");
  EXPECT_EQ(Converter::strToFloat("1065353216"), 1.0f);
  EXPECT_EQ(Converter::toString(-0.0), "-9223372036854775808");
  EXPECT_EQ(Converter::strToDouble("0"), 0.0);

  // The round trip is compared bit by bit, because a NaN never compares equal to itself.
  const uint32_t nanBits = 0x7FC12345u;
  float nan;
  std::memcpy(&nan, &nanBits, sizeof nan);
  const float back = Converter::strToFloat(Converter::toString(nan));
  uint32_t backBits;
  std::memcpy(&backBits, &back, sizeof backBits);
  EXPECT_EQ(backBits, nanBits);

  // The smallest subnormal double must come back exactly, which the integer bit-pattern form
  // allows.
  const double tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_EQ(Converter::strToDouble(Converter::toString(tiny)), tiny);
}

TEST(Converter, EscapingKeepsOnlyTheCodes30To7F) {
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    const std::string escaped = Converter::toString(c);
    // Only bytes 0x30 to 0x7F stay as they are; every other byte becomes % and two uppercase hex
    // digits, so space, comma, % and line feed are all escaped.
    if (code >= 0x30 && code <= 0x7F) {
      EXPECT_EQ(escaped, std::string(1, c));
    } else {
      char expected[4];
      std::snprintf(expected, sizeof expected, "%%%02X", code);
      EXPECT_EQ(escaped, expected);
    }
  }
  EXPECT_EQ(Converter::toString("a b,c%\n\xE9"), "a%20b%2Cc%25%0A%E9");
  // The byte overload and the character overload stay distinct.
  EXPECT_EQ(Converter::toString('A'), "A");
  EXPECT_EQ(Converter::toString(static_cast<signed char>('A')), "41");
}

TEST(Converter, UnescapingReadsPercentPairs) {
  // The table shows that a trailing % is dropped, lowercase hex is read, unescaped bytes pass
  // through, and zero bytes, escaped or raw, are dropped. A short hex pair fails even when a valid
  // pair follows.
  const TextCase cases[] = {
      {"%41", "A"},
      {"%%41", "A"},
      {"ab%", "ab"},
      {"a%2cb", "a,b"},
      {"a b", "a b"},
      {"%41BC", "ABC"},
      {"x%00y", "xy"},
      {std::string("x\0y", 3), "xy"},
      {"", ""},
      {"%4", "Incorrect hex string 4"},
      {"a%4%41", "Incorrect hex string 4"},
      {"%G1", "Incorrect hex symbol G"},
  };
  for (const auto& c : cases) {
    std::string result;
    const std::string failure = failureText([&] { result = Converter::unescape(c.text); });
    EXPECT_EQ(failure == "no failure" ? result : failure, c.expected) << "text: " << c.text;
  }
  // strToString returns an array allocated with new[], so unique_ptr<char[]> frees it.
  const std::unique_ptr<char[]> copy(Converter::strToString("a%2Fb"));
  EXPECT_STREQ(copy.get(), "a/b");
}

TEST(Converter, EveryNonZeroByteSurvivesEscapingAndUnescaping) {
  std::string all;
  // Code 0 is left out because unescaping drops zero bytes. The escaped form must hold no line
  // feed, since a string's text has to fit on one line.
  for (int code = 1; code < 256; ++code) all += static_cast<char>(code);
  const std::string escaped = Converter::escape(all);
  EXPECT_EQ(escaped.find('\n'), std::string::npos);
  EXPECT_EQ(Converter::unescape(escaped), all);
}

}  // namespace
