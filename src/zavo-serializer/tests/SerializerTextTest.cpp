/*
 * Checks the text form both ways: serialize writes a count line, then each entry as name, type and
 * value lines, and the text constructor reads that form back. String values carry a byte size line
 * and percent-escaped text, byte arrays one hex line, other arrays an element count and a line per
 * element. The tests cover a sample text, extreme values of every type, a container nested in a
 * byte array, lenient input rewritten in canonical form, and malformed texts that must throw exact
 * messages before any container exists.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "FailureText.h"
#include "Serializer.h"

using Zavo::Serializer::Serializer;

namespace {

using Tags = std::vector<std::string>;

// "ab c" has size 4 with its space written %20; the bytes 10 and -1 appear as hex 0A and FF; the
// comma of "x,y" is written %2C.
const char SAMPLE_TEXT[] =
    "5\n"
    "enabled\nbool\ntrue\n"
    "count\nint\n42\n"
    "user\nstring\n4\nab%20c\n"
    "addr\nbyte_array\n2\n0AFF\n"
    "roles\nstring_array\n2\nx%2Cy\nz\n";

TEST(SerializerText, SampleContainerWritesAndReadsTheSampleText) {
  Serializer written;
  written.append("enabled", true);
  written.append("count", int32_t{42});
  written.append("user", "ab c");
  const signed char addr[] = {10, -1};
  written.appendArray("addr", addr, 2);
  const char* roles[] = {"x,y", "z"};
  written.appendArray("roles", roles, 2);
  EXPECT_EQ(written.serialize(), SAMPLE_TEXT);

  // Declared const, so every getter used below must be callable on a const container.
  const Serializer read(SAMPLE_TEXT);
  EXPECT_EQ(read.getTags(), (Tags{"enabled", "count", "user", "addr", "roles"}));
  EXPECT_TRUE(read.getBool("enabled"));
  EXPECT_EQ(read.getInt("count"), 42);
  EXPECT_STREQ(read.getString("user"), "ab c");
  unsigned int n = 0;
  const signed char* bytes = read.getArrayByte("addr", n);
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(bytes[0], 10);
  EXPECT_EQ(bytes[1], -1);
  const char* const* strings = read.getArrayString("roles", n);
  ASSERT_EQ(n, 2u);
  EXPECT_STREQ(strings[0], "x,y");
  EXPECT_STREQ(strings[1], "z");
}

// Holds one entry of every type, with the values that are hardest to carry.
void fillEveryType(Serializer& s, const std::string& allBytes) {
  s.append("bool", false);
  s.append("byte", static_cast<signed char>(-128));
  s.append("short", std::numeric_limits<int16_t>::min());
  s.append("int", std::numeric_limits<int32_t>::min());
  s.append("long", std::numeric_limits<int64_t>::min());
  s.append("float", -std::numeric_limits<float>::infinity());
  s.append("double", -0.0);
  // allBytes holds codes 1 to 255, including line feed and "%", so every byte a zero-terminated
  // string can carry must be escaped and restored.
  s.append("string", allBytes.c_str());
  s.append("empty string", "");
  const bool bools[] = {true, false};
  s.appendArray("bools", bools, 2);
  const signed char bytes[] = {0, 127, -128, -1};
  s.appendArray("bytes", bytes, 4);
  const int16_t shorts[] = {32767, -32768};
  s.appendArray("shorts", shorts, 2);
  const int32_t ints[] = {std::numeric_limits<int32_t>::max(), 0};
  s.appendArray("ints", ints, 2);
  const int64_t longs[] = {std::numeric_limits<int64_t>::max()};
  s.appendArray("longs", longs, 1);
  const float floats[] = {std::numeric_limits<float>::denorm_min(), 1.5f};
  s.appendArray("floats", floats, 2);
  const double doubles[] = {std::numeric_limits<double>::max()};
  s.appendArray("doubles", doubles, 1);
  const char* strings[] = {allBytes.c_str(), "", "%"};
  s.appendArray("strings", strings, 3);
  // Empty arrays of every element type, given as null with count zero; the test checks each name
  // still appears in the text.
  s.appendArray<bool>("no bools", nullptr, 0);
  s.appendArray<signed char>("no bytes", nullptr, 0);
  s.appendArray<int16_t>("no shorts", nullptr, 0);
  s.appendArray<int32_t>("no ints", nullptr, 0);
  s.appendArray<int64_t>("no longs", nullptr, 0);
  s.appendArray<float>("no floats", nullptr, 0);
  s.appendArray<double>("no doubles", nullptr, 0);
  s.appendArray<const char*>("no strings", nullptr, 0);
  // The last entry is the empty string, whose empty line the final line feed makes readable.
  s.append("last", "");
}

TEST(SerializerText, EveryTypeReadsBackToEqualEntries) {
  std::string allBytes;
  // Code 0 is left out: getString yields a zero-terminated view and would end there.
  for (int code = 1; code < 256; ++code) allBytes += static_cast<char>(code);
  Serializer original;
  fillEveryType(original, allBytes);
  const std::string text = original.serialize();

  Serializer read(text);
  EXPECT_EQ(read.getTags(), original.getTags());
  // Rewriting the read container gives the same text, so reading and writing agree for every type.
  EXPECT_EQ(read.serialize(), text);
  EXPECT_FALSE(read.getBool("bool"));
  EXPECT_EQ(read.getByte("byte"), -128);
  EXPECT_EQ(read.getShort("short"), std::numeric_limits<int16_t>::min());
  EXPECT_EQ(read.getInt("int"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(read.getLong("long"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(read.getFloat("float"), -std::numeric_limits<float>::infinity());
  // -0.0 compares equal to 0.0, so only signbit shows the sign came through.
  EXPECT_TRUE(std::signbit(read.getDouble("double")));
  EXPECT_EQ(read.getString("string"), allBytes);
  EXPECT_STREQ(read.getString("last"), "");
  unsigned int n = 0;
  EXPECT_EQ(read.getArrayBool("bools", n)[0], true);
  EXPECT_EQ(read.getArrayByte("bytes", n)[2], -128);
  EXPECT_EQ(read.getArrayShort("shorts", n)[1], -32768);
  EXPECT_EQ(read.getArrayInt("ints", n)[0], std::numeric_limits<int32_t>::max());
  EXPECT_EQ(read.getArrayLong("longs", n)[0], std::numeric_limits<int64_t>::max());
  EXPECT_EQ(read.getArrayFloat("floats", n)[0], std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(read.getArrayDouble("doubles", n)[0], std::numeric_limits<double>::max());
  const char* const* strings = read.getArrayString("strings", n);
  ASSERT_EQ(n, 3u);
  EXPECT_EQ(strings[0], allBytes);
  EXPECT_STREQ(strings[1], "");
  EXPECT_STREQ(strings[2], "%");
  for (const char* empty : {"no bools", "no bytes", "no shorts", "no ints", "no longs", "no floats",
                            "no doubles", "no strings"}) {
    EXPECT_NE(text.find(std::string(empty) + "\n"), std::string::npos);
  }
  n = 1;
  read.getArrayByte("no bytes", n);
  EXPECT_EQ(n, 0u);
  n = 1;
  read.getArrayString("no strings", n);
  EXPECT_EQ(n, 0u);
}

TEST(SerializerText, ANestedTextTravelsInAByteArray) {
  Serializer inner;
  inner.append("user", "operator");
  inner.append("expires", int64_t{1234567890123});
  const std::string innerText = inner.serialize();
  Serializer outer;
  // The inner text, line feeds included, travels as byte array elements, which the outer text
  // writes as hex on a single line; the inner container is then read from the decoded bytes.
  outer.appendArray("fields", reinterpret_cast<const signed char*>(innerText.data()),
                    static_cast<unsigned int>(innerText.size()));
  const Serializer readOuter(outer.serialize());
  unsigned int n = 0;
  const signed char* bytes = readOuter.getArrayByte("fields", n);
  const Serializer readInner(std::string(reinterpret_cast<const char*>(bytes), n));
  EXPECT_STREQ(readInner.getString("user"), "operator");
  EXPECT_EQ(readInner.getLong("expires"), 1234567890123);
}

struct ReadCase {
  std::string text;
  Tags tags;            // entries read
  std::string written;  // what serialize gives for them
};

TEST(SerializerText, ReaderTolerancesAndCanonicalRewrite) {
  // Cases of lenient reading: a count of zero or below reads nothing, text after the counted
  // entries is ignored, a leading plus or space is accepted, lower-case hex and escapes are
  // rewritten upper case, a raw space in a string is escaped on rewrite, an empty name is allowed,
  // and a short 70000 is rewritten as 4464 (70000 - 65536). For strings the written size is the
  // count line's value, cut to the decoded length when larger (99 becomes 2), and a zero byte in
  // the value line does not reach the rewritten text.
  const ReadCase cases[] = {
      {"0", {}, "0\n"},
      {"\n", {}, "0\n"},
      {"-3\nignored", {}, "0\n"},
      {"1\na\nint\n1\nb\nint\n2\n", {"a"}, "1\na\nint\n1\n"},
      {"1\na\nint\n+7\nanything\x01 at all", {"a"}, "1\na\nint\n7\n"},
      {"+1\nb\nbyte\nff\n", {"b"}, "1\nb\nbyte\nFF\n"},
      {"1\ns\nstring\n5\na b%2c\n", {"s"}, "1\ns\nstring\n4\na%20b%2C\n"},
      {"1\nodd name%\nshort\n 70000\n", {"odd name%"}, "1\nodd name%\nshort\n4464\n"},
      {"1\nd\ndouble\n0\n", {"d"}, "1\nd\ndouble\n0\n"},
      {"1\n\nint\n3\n", {""}, "1\n\nint\n3\n"},
      // The size follows the count line, but never reaches past the decoded text.
      {"1\ns\nstring\n1\nab\n", {"s"}, "1\ns\nstring\n1\na\n"},
      {"1\ns\nstring\n99\nab\n", {"s"}, "1\ns\nstring\n2\nab\n"},
      {std::string("1\ns\nstring\n3\na\0b\n", 17), {"s"}, "1\ns\nstring\n2\nab\n"},
      {"1\ns\nstring\n0\n\n", {"s"}, "1\ns\nstring\n0\n\n"},
      {"1\nb\nbyte_array\n0\n\n", {"b"}, "1\nb\nbyte_array\n0\n\n"},
  };
  for (const auto& c : cases) {
    Serializer s(c.text);
    EXPECT_EQ(s.getTags(), c.tags) << "text: " << c.text;
    EXPECT_EQ(s.serialize(), c.written) << "text: " << c.text;
  }
  // The count line said 1, yet the stored string is the whole decoded "ab"; only the written text
  // is cut to the size.
  EXPECT_STREQ(Serializer("1\ns\nstring\n1\nab\n").getString("s"), "ab");
}

struct MalformedCase {
  std::string text;
  std::string failure;
};

TEST(SerializerText, MalformedTextsFailWithoutAContainer) {
  // The reader's message whenever the text ends before a count or length it announced, including a
  // count of 2147483647 with one entry present.
  const std::string outOfRange = "TokensReader::next(): Out of range";
  const std::string byteArray = "DefaultLoadPolicy<signed char>::load(): Byte array is too short";
  // A CR LF line end leaves "\r" on the number and fails; a byte array's hex must give exactly its
  // count of bytes, so 3 or 6 digits for 2 bytes and any count of -1 fail the same way.
  const MalformedCase cases[] = {
      {"", "Data is empty"},
      {"x\n", "strtoint() : Can't convert string x to number"},
      {"1\r\na\r\nint\r\n1\r\n", "strtoint() : Can't convert string 1\r to number"},
      {"3\na\nint\n1\nb\nint\n2\n", outOfRange},
      {"2147483647\na\nint\n1\n", outOfRange},
      {"1\na", outOfRange},
      {"1\na\nint", outOfRange},
      {"1\ns\nstring\n0", outOfRange},
      {"1\na\nInt\n1\n", "EntryType Int doesn't exist"},
      {"1\na\nbool\nyes\n", "Incorrect value yes for boolean data type (true or false)"},
      {"1\na\nbyte\nF\n", "Incorrect hex string F"},
      {"1\na\nlong\n12x\n", "strtolong() : Can't convert string 12x to number"},
      {"1\na\nfloat\n1.5\n", "strtoint() : Can't convert string 1.5 to number"},
      {"1\na\nint_array\nz\n", "strtolong() : Can't convert string z to number"},
      {"1\na\nint_array\n2\n1\nq\n", "strtoint() : Can't convert string q to number"},
      {"1\na\nint_array\n3\n1\n2\n", outOfRange},
      {"1\na\nint_array\n-1\n1\n", outOfRange},
      {"1\na\nstring_array\n999999999\nx\n", outOfRange},
      {"1\na\nstring_array\n2\nx\n%G0\n", "Incorrect hex symbol G"},
      {"1\na\nbyte_array\n2\n0AF\n", byteArray},
      {"1\na\nbyte_array\n2\n0AFF00\n", byteArray},
      {"1\na\nbyte_array\n-1\nFF\n", byteArray},
      {"1\na\nbyte_array\n2\n0AFG\n", "Incorrect hex symbol G"},
      {"1\na\nstring\n3\n%4\n", "Incorrect hex string 4"},
      {std::string("1\na\0b\nint\n1\n", 13), "Entry name a holds a line feed or a zero byte"},
      {"2\na\nint\n1\nb\ndouble_array\n1\n", outOfRange},
  };
  for (const auto& c : cases) {
    std::unique_ptr<Serializer> made;
    // made is assigned only if the constructor returns, so the null check below shows no container
    // was built for any case.
    EXPECT_EQ(failureText([&] { made = std::make_unique<Serializer>(c.text); }), c.failure)
        << "text: " << c.text;
    EXPECT_EQ(made, nullptr);
  }
}

}  // namespace
