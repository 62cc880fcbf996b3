/*
 * Checks how CharStringToken splits text at any character of a pattern, handles backslashes, trims
 * tokens and keeps or replaces its tokens on later calls.
 */
#include "CharStringToken.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> tokensOf(const CharStringToken& text) {
  std::vector<std::string> out;
  for (int i = 0; i < text.tokens(); ++i) out.emplace_back(text.token(i));
  return out;
}

TEST(CharStringToken, SplitsAtSeparatorsWithBackslashEscape) {
  struct Case {
    const char* text;
    const char* pattern;
    std::vector<std::string> tokens;
  };
  // The cases show these rules. A backslash before a separator keeps the separator in the token
  // and is dropped. A backslash before anything else is kept, and one at the end is dropped. A
  // leading separator gives an empty first token, but a trailing one adds none. Blanks and line
  // ends around each token are trimmed. An empty pattern leaves the text whole.
  const Case cases[] = {
      {"a$b", "$", {"a", "b"}},
      {"a\\$b$c", "$", {"a$b", "c"}},
      {"a$$b", "$", {"a", "", "b"}},
      {"$a", "$", {"", "a"}},
      {"a$", "$", {"a"}},
      {"a\\b", "$", {"a\\b"}},
      {"a\\", "$", {"a"}},
      {"x/y,z", "/,", {"x", "y", "z"}},
      {"a$\r\n", "$", {"a", ""}},
      {" dev \r\n$ prop\t", "$", {"dev", "prop"}},
      {"abc", "", {"abc"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CharStringToken text(c.text);
    text.strtok(c.pattern);
    EXPECT_EQ(tokensOf(text), c.tokens);
    // Splitting leaves the object's own text unchanged.
    EXPECT_STREQ(text.c_str(), c.text);
  }
}

TEST(CharStringToken, EmptyTextKeepsThePreviousTokens) {
  CharStringToken text("a$b");
  text.strtok("$");
  text.strtok("", "$");
  EXPECT_EQ(tokensOf(text), (std::vector<std::string>{"a", "b"}));
  text.strtok("x", "$");
  EXPECT_EQ(tokensOf(text), (std::vector<std::string>{"x"}));
  // The tokens now come from "x", so the reference text has length 1.
  EXPECT_EQ(text.reftok().len(), 1);
}

TEST(CharStringToken, SplitsOneOfItsOwnTokensAgain) {
  CharStringToken text("a,b$c");
  text.strtok("$");
  // The text passed in points into the object's own tokens, yet the split still gives the right
  // tokens.
  text.strtok(text.token(0), ",");
  EXPECT_EQ(tokensOf(text), (std::vector<std::string>{"a", "b"}));
}

TEST(CharStringToken, PositionsOutsideTheTokensGiveNull) {
  CharStringToken text(CharString("a$b"));
  text.strtok("$");
  EXPECT_EQ(text.token(-1), nullptr);
  EXPECT_EQ(text.token(2), nullptr);
  EXPECT_STREQ(text.token(1), "b");
}

}  // namespace
