#include "Base64Decoder.h"

#include <gtest/gtest.h>

namespace Zavo {
namespace Util {
namespace Base64Decoder {
namespace {

std::vector<signed char> bytesOf(const std::string& text) {
  return std::vector<signed char>(text.begin(), text.end());
}

std::vector<signed char> decode(const std::string& text) {
  std::vector<signed char> out;
  decodeBase64(text, out);
  return out;
}

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
  const struct {
    std::string bytes, text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\x00\x00\x00", 3), "AAAA"},
      {"\xfb\xff\xbf", "+/+/"},
      {"\xff\xff", "//8="},
      {"\x80", "gA=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text, encodeBase64(bytesOf(c.bytes))) << c.text;
    EXPECT_EQ(bytesOf(c.bytes), decode(c.text)) << c.text;
  }
}

TEST(Base64Test, RoundTripsEveryByteValueAtEveryFinalGroupLength) {
  std::vector<signed char> all;
  for (int value = 0; value < 256; ++value) all.push_back(static_cast<signed char>(value));
  for (size_t length = 250; length <= 256; ++length) {
    const std::vector<signed char> bytes(all.end() - static_cast<long>(length), all.end());
    const std::string text = encodeBase64(bytes);
    EXPECT_EQ((length + 2) / 3 * 4, text.size());
    EXPECT_EQ(bytes, decode(text)) << length;
  }
}

TEST(Base64Test, DecodingStopsQuietlyWhereTheAlphabetEnds) {
  const struct {
    std::string text, bytes;
  } cases[] = {
      {"Zm9vYg", "foob"},              // unpadded
      {"Zm9vYmE", "fooba"},            // unpadded
      {"Zm9vY", "foo"},                // a single character left over gives nothing
      {"Zm9v YmFy", "foo"},            // a blank
      {"Zm9v\nYmFy", "foo"},           // a line end
      {"Zm\n9v", "f"},                 // a line end inside a group
      {"Zm9=YmFy", "fo"},              // "=" inside a group
      {"Zm9v=YmFy", "foo"},            // "=" between groups
      {"=Zm9v", ""},                   //
      {"Zm9v-_", "foo"},               // the URL-safe alphabet is foreign
      {"Zm9v\x80Zm9v", "foo"},         // bytes of 128 and above are foreign
      {"Zm9v\xffZm9v", "foo"},         //
      {"Zm\xe9v", "f"},                //
      {std::string("Zm\0v", 4), "f"},  // a zero byte
      {"Zh==", "f"},                   // unused low bits are not checked
  };
  for (const auto& c : cases) EXPECT_EQ(bytesOf(c.bytes), decode(c.text)) << c.text;
}

TEST(Base64Test, DecodingAppends) {
  std::vector<signed char> out = {1, 2};
  decodeBase64("Zm9v", out);
  EXPECT_EQ((std::vector<signed char>{1, 2, 'f', 'o', 'o'}), out);
  decodeBase64("", out);
  decodeBase64("!", out);
  EXPECT_EQ(5u, out.size());
}

}  // namespace
}  // namespace Base64Decoder
}  // namespace Util
}  // namespace Zavo
