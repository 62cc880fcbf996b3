/*
 * Tests TokensReader splitting text at '\n': tokens lie between separators, a final separator adds
 * no empty token, and carriage returns and zero bytes stay inside tokens. next returns
 * zero-terminated pointers that stay valid while the reader lives, reading past the end throws,
 * and remaining counts unread bytes.
 */
#include "TokensReader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "FailureText.h"

using Zavo::Serializer::TokensReader;

namespace {

std::vector<std::string> allTokens(const std::string& text) {
  TokensReader reader(text, '\n');
  std::vector<std::string> tokens;
  while (reader.hasNext()) tokens.emplace_back(reader.nextToken());
  return tokens;
}

struct SplitCase {
  std::string text;
  std::vector<std::string> tokens;
};

TEST(TokensReader, SplitsAtEverySeparatorWithoutAnEmptyLastToken) {
  const SplitCase cases[] = {
      {"", {}},
      {"\n", {""}},
      {"a", {"a"}},
      {"a\nb\n", {"a", "b"}},
      {"a\n\nb", {"a", "", "b"}},
      {"\n\n", {"", ""}},
      {"a\r\nb", {"a\r", "b"}},
      {std::string("a\0b\nc", 5), {std::string("a\0b", 3), "c"}},
      {std::string("\0", 1), {std::string("\0", 1)}},
  };
  for (const auto& c : cases) EXPECT_EQ(allTokens(c.text), c.tokens) << "text: " << c.text;
}

TEST(TokensReader, NextGivesZeroTerminatedTokensThatLiveWithTheReader) {
  TokensReader reader("first\nsecond", '\n');
  // Both pointers are read only after the second call, so a later next does not overwrite an
  // earlier token.
  const char* first = reader.next();
  const char* second = reader.next();
  EXPECT_STREQ(first, "first");
  EXPECT_STREQ(second, "second");
  EXPECT_FALSE(reader.hasNext());
}

TEST(TokensReader, ReadingPastTheEndFails) {
  TokensReader reader("a\n", '\n');
  reader.next();
  EXPECT_EQ(failureText([&] { reader.next(); }), "TokensReader::next(): Out of range");
  TokensReader empty("", '\n');
  EXPECT_EQ(failureText([&] { empty.nextToken(); }), "TokensReader::next(): Out of range");
}

TEST(TokensReader, RemainingBoundsTheTokensLeft) {
  TokensReader reader("ab\n\nc", '\n');
  EXPECT_EQ(reader.remaining(), 5u);
  reader.next();
  // After "ab\n" is consumed, "\nc" is left: 2 bytes, an upper bound on the tokens still to come.
  EXPECT_EQ(reader.remaining(), 2u);
  reader.next();
  reader.next();
  EXPECT_EQ(reader.remaining(), 0u);
}

}  // namespace
