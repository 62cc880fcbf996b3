/*
 * Checks the string helpers against expected texts: printf-style number printing, boolean texts
 * returned by reference, whole-text integer parsing that clamps and throws UtilException on
 * leftovers, formatting capped at 1023 characters, ASCII-only upper-casing, non-overlapping
 * replacement, and tokenizing that appends to the caller's vector. Each table-driven test streams
 * its input into the failure message, so a failing row names itself.
 */
#include "StringUtils.h"

#include <climits>

#include <gtest/gtest.h>

#include "UtilException.h"

namespace Zavo {
namespace Util {
namespace StringUtils {
namespace {

TEST(StringUtilsTest, NumbersPrintAsPrintfDoes) {
  EXPECT_EQ("-2147483648", toString(INT_MIN));
  // The expected text depends on the width of long: with 8 bytes it is the 64-bit maximum negated,
  // else the 32-bit one.
  EXPECT_EQ(sizeof(long) == 8 ? "-9223372036854775807" : "-2147483647", toString(-LONG_MAX));
  EXPECT_EQ("4294967295", toString(UINT_MAX));
  EXPECT_EQ("-9223372036854775808", toString(LLONG_MIN));
  EXPECT_EQ("18446744073709551615", toString(ULLONG_MAX));
  EXPECT_EQ("3.14", toString(3.14159, 2));
  EXPECT_EQ("3", toString(3.14159, 0));
  EXPECT_EQ("0.500", toString(0.5f, 3));
  // A null pointer is expected as "(nil)" and any other pointer in hex with a 0x prefix, as
  // glibc's printf %p prints them.
  EXPECT_EQ("(nil)", toString(static_cast<const void*>(nullptr)));
  EXPECT_EQ("0x10", toString(reinterpret_cast<const void*>(0x10)));
}

TEST(StringUtilsTest, LongPrecisionsArePrintedInFull) {
  EXPECT_EQ(std::string("1.") + std::string(500, '0'), toString(1.0, 500));
  // 1e300 with one decimal is 301 integer digits, the point and one digit, 303 characters, so the
  // result must not be cut at any short length.
  EXPECT_EQ(303u, toString(1e300, 1).size());
}

TEST(StringUtilsTest, BooleansAreTheSameConstantStrings) {
  EXPECT_EQ("true", toString(true));
  EXPECT_EQ("false", toString(false));
  // toString(bool) hands back a reference to TRUE_STRING or FALSE_STRING, so repeated calls yield
  // the very same object.
  EXPECT_EQ(&toString(true), &toString(true));
  EXPECT_EQ(&TRUE_STRING, &toString(true));
  EXPECT_EQ(&FALSE_STRING, &toString(false));
}

TEST(StringUtilsTest, StringToIntConvertsWholeTexts) {
  // Leading blanks and a plus sign are accepted, an empty text gives 0, and values past int's
  // range clamp to INT_MAX or INT_MIN instead of throwing.
  const struct {
    std::string text;
    int expected;
  } cases[] = {
      {"42", 42},
      {" -7", -7},
      {"", 0},
      {"+5", 5},
      {"\t12", 12},
      {"007", 7},
      {"2147483648", INT_MAX},
      {"-99999999999999999999", INT_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, stringToInt(c.text)) << c.text;
}

TEST(StringUtilsTest, StringToIntRejectsLeftovers) {
  // A trailing blank, a hex prefix, letters, a lone sign, blanks only and a decimal point each
  // throw, although an empty text does not.
  for (const std::string& text : std::vector<std::string>{"42 ", "0x10", "abc", "-", " ", "1.5"}) {
    try {
      stringToInt(text);
      ADD_FAILURE() << "no exception for " << text;
    } catch (const UtilException& e) {
      EXPECT_EQ("Can't convert " + text + " to integer", e.what());
    }
  }
  // A zero byte ends the C library's conversion before the end of the text.
  EXPECT_THROW(stringToInt(std::string("4\0"
                                       "2",
                                       3)),
               UtilException);
}

TEST(StringUtilsTest, FormatCutsAt1023Characters) {
  const std::string longText(2000, 'x');
  // Only the first 1023 characters of a longer result are kept.
  EXPECT_EQ(longText.substr(0, 1023), format("%s", longText.c_str()));
  EXPECT_EQ("a-17-b", format("a-%d-%s", 17, "b"));
}

TEST(StringUtilsTest, ToUpperChangesAsciiLettersOnly) {
  // The byte above 0x7F and the non-letters are left as they are.
  EXPECT_EQ("ABC-Z1\xe9", toUpper("abc-Z1\xe9"));
}

TEST(StringUtilsTest, ReplaceAllReplacesNonOverlappingOccurrences) {
  const struct {
    std::string text, search, replacement, expected;
  } cases[] = {
      {"aaa", "aa", "b", "ba"},  {"abc", "x", "y", "abc"}, {"a.b.c", ".", "::", "a::b::c"},
      {"aa", "a", "aa", "aaaa"}, {".a.", ".", "", "a"},    {"abc", "", "x", "abc"},
      {"", "a", "b", ""},
  };
  // Matches are taken left to right and inserted text is not searched again: "aaa" with "aa" gives
  // "ba", and "aa" with "a" replaced by "aa" gives "aaaa"; an empty search leaves the text
  // unchanged.
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, replaceAll(c.text, c.search, c.replacement)) << c.text << " / " << c.search;
  }
}

TEST(StringUtilsTest, TokenizeAppendsNonEmptyTokens) {
  const struct {
    std::string text, delimiters;
    std::vector<std::string> expected;
  } cases[] = {
      {"  a  b c ", " ", {"old", "a", "b", "c"}},
      {"", " ", {"old"}},
      {"   ", " ", {"old"}},
      {"a, b", " ,", {"old", "a", "b"}},
      {"abc", "", {"old", "abc"}},
      {"==k=v==", "=", {"old", "k", "v"}},
  };
  for (const auto& c : cases) {
    // The vector starts with "old" to show that tokenize appends; runs of delimiters yield no
    // empty tokens, and empty delimiters keep the whole text as one token.
    std::vector<std::string> tokens = {"old"};
    tokenize(c.text, tokens, c.delimiters);
    EXPECT_EQ(c.expected, tokens) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace StringUtils
}  // namespace Util
}  // namespace Zavo
