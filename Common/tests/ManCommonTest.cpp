/*
 * Checks the shared text helpers: copying with a length, trimming, splitting a command line into
 * words, formatting with a cut at 511 characters, and the messages carried by the exception
 * classes.
 */
#include "ManCommon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Text = std::unique_ptr<char[]>;

TEST(common, StrdupCopiesUpToTheLength) {
  struct Case {
    const char* source;
    int len;
    const char* copy;  // null: no copy
  };
  // A length of -1 copies up to the terminator, 0 gives no copy at all, and a null source gives
  // null.
  const Case cases[] = {
      {"abc", 2, "ab"}, {"abc", 0, nullptr}, {"", -1, ""}, {"abc", -1, "abc"}, {nullptr, -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source ? c.source : "(null)") + " " + std::to_string(c.len));
    Text copy(common::strdup(c.source, c.len));
    if (c.copy == nullptr) {
      EXPECT_EQ(copy, nullptr);
    } else {
      EXPECT_STREQ(copy.get(), c.copy);
    }
  }
}

TEST(common, StrdupPadsALongerArrayWithZeros) {
  Text copy(common::strdup("ab", 5));
  // "ab" with length 5 gives six bytes, the two letters followed by four zeros.
  EXPECT_EQ(std::string(copy.get(), 6), std::string("ab\0\0\0\0", 6));
}

TEST(common, StrdupReadsNoFurtherThanTheLength) {
  const char unterminated[] = {'a', 'b', 'c'};
  // Only three characters are read, so a source without a terminator is still copied correctly.
  EXPECT_STREQ(Text(common::strdup(unterminated, 3)).get(), "abc");
}

TEST(common, StrdupOfATextObject) {
  // An empty text object gives null rather than an empty copy.
  EXPECT_EQ(Text(common::strdup(CharString(""))), nullptr);
  EXPECT_STREQ(Text(common::strdup(CharString("xy"))).get(), "xy");
}

TEST(common, TrimDropsLineEndsAndOuterBlanks) {
  const std::pair<const char*, const char*> cases[] = {
      {" a\r\nb ", "ab"},
      {"\r\n", ""},
      {"\t x y \t", "x y"},
      {"plain", "plain"},
  };
  for (const auto& [text, trimmed] : cases) {
    SCOPED_TRACE(text);
    CharString object(text);
    common::trim(object);
    EXPECT_EQ(object, trimmed);
    Text buffer(common::strdup(text));
    common::trim(buffer.get());
    EXPECT_STREQ(buffer.get(), trimmed);
  }
}

TEST(common, Str2argvSplitsACommandLineIntoWords) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {" -db  X\n", {"-db", "X"}},
      {"  a\tb  ", {"a", "b"}},
      {"   ", {}},
      {"single", {"single"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    int argc = -1;
    // The caller owns each word and the array and frees all of them with delete[]. A line of
    // blanks gives a count of 0, and an empty line gives null.
    char** argv = common::str2argv(c.line, argc);
    ASSERT_EQ(argc, static_cast<int>(c.words.size()));
    for (int i = 0; i < argc; ++i) {
      EXPECT_EQ(argv[i], c.words[i]);
      delete[] argv[i];
    }
    delete[] argv;
  }
  int argc = -1;
  EXPECT_EQ(common::str2argv("", argc), nullptr);
  EXPECT_EQ(argc, 0);
}

TEST(CharStringFormat, FormatsAndCutsAt511Characters) {
  CharString text("old");
  text.format("%s-%03d", "x", 7);
  EXPECT_EQ(text, "x-007");
  // 600 characters are cut to 511, which keeps all 300 a's and 211 of the b's.
  text.format("%s%s", std::string(300, 'a').c_str(), std::string(300, 'b').c_str());
  EXPECT_EQ(text.len(), 511u);
  EXPECT_EQ(text.str(), std::string(300, 'a') + std::string(211, 'b'));
}

TEST(ManException, CarriesItsTextThroughEverySubclass) {
  // Each exception is caught as the ManException base, so this checks that the subclasses pass
  // their text on to mess.
  auto text = [](auto&& raise) -> std::string {
    try {
      raise();
    } catch (const ManException& e) {
      return e.mess();
    }
    return "not thrown";
  };
  EXPECT_EQ(text([] { throw ManException(); }), "");
  EXPECT_EQ(text([] { throw ManException("plain"); }), "plain");
  EXPECT_EQ(text([] { throw rbacEx(CharString("rbac")); }), "rbac");
  EXPECT_EQ(text([] { throw qelHandlerEx(CharString("handler")); }), "handler");
  EXPECT_EQ(text([] { throw qelHandlerExCrit(CharString("critical")); }), "critical");
  EXPECT_EQ(text([] { throw srvPropEx(); }), "");
  EXPECT_EQ(text([] { throw srvPropEx("property"); }), "property");
  EXPECT_EQ(text([] { throw srvEx(CharString("server")); }), "server");
}

}  // namespace
