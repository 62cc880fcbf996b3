/*
 * Checks qelFilt, which matches texts against a pattern of up to three '$'-separated parts
 * (device, property, tag) in which '*' stands for any run of characters. piecesOf drives the
 * static set, which only splits one pattern into a vector of pieces. The other tests build a
 * filter with set and query it through devApply, propApply, tagApply or refApply, the last taking
 * a whole address. The thread test re-sets the filter while two readers apply it, so set must swap
 * in a complete filter that no reader ever sees half-built.
 */
#include "QelFilter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

// Pieces as texts, "(null)" for the empty piece.
std::vector<std::string> piecesOf(const char* pattern) {
  pvector<char*> pieces;
  // The static overload fills the caller's vector instead of a filter object; a null entry in it
  // is an empty piece, as a star at either end of a pattern leaves.
  qelFilt::set(pieces, pattern);
  std::vector<std::string> out;
  // Null pieces become "(null)" so that whole vectors of strings can be compared with EXPECT_EQ.
  for (const char* piece : pieces) out.emplace_back(piece != nullptr ? piece : "(null)");
  return out;
}

TEST(QelFilt, PatternsSplitAtStarsIntoPieces) {
  struct Case {
    const char* pattern;
    std::vector<std::string> pieces;
  };
  // Traced: "DEV.*" gives "DEV." then a null piece for the trailing star, "a**b" keeps one null
  // piece between "a" and "b", and a leading "$" is dropped, so "$*x" yields only "x".
  const Case cases[] = {
      {"*$*$*", {"(null)", "(null)"}}, {"*", {"(null)", "(null)"}},    {"", {"(null)"}}, {"dev1", {"dev1"}},
      {"DEV.*", {"DEV.", "(null)"}},   {"a**b", {"a", "(null)", "b"}}, {"$*x", {"x"}},   {"x*$", {"x", "$"}},
      {"a\\$b$c", {"a\\$b$c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(piecesOf(c.pattern), c.pieces);
  }
  // A null pattern yields no pieces at all, while "" yields one empty piece.
  EXPECT_TRUE(piecesOf(nullptr).empty());
}

// Selects which apply method a case calls; REF stands for the whole address.
enum Part { DEV, PROP, TAG, REF };

TEST(QelFilt, MatchesEachPartAndTheWholeAddress) {
  struct Case {
    const char* filter;
    Part part;
    const char* text;
    bool matches;
  };
  // A piece before a star need not start the text ("XDEV.A" passes "DEV.*"), but a part without a
  // star must equal the text ("Setting" fails "Set"). A part the pattern leaves out, such as the
  // property of "dev1", matches anything. Spaces around '$' are dropped for the parts but kept for
  // the whole address, and "\\$" keeps a dollar inside the device part. Pieces cannot share
  // characters, so "ab" fails "ab*ab".
  const Case cases[] = {
      {"*$*$*", DEV, "anything", true},
      {"*$*$*", PROP, "", true},
      {"*$*$*", REF, "d$p$t", true},
      {"DEV.*$Set$value", DEV, "DEV.A1", true},
      {"DEV.*$Set$value", DEV, "XDEV.A", true},
      {"DEV.*$Set$value", DEV, "DEV", false},
      {"DEV.*$Set$value", PROP, "Set", true},
      {"DEV.*$Set$value", PROP, "Setting", false},
      {"DEV.*$Set$value", TAG, "value", true},
      {"DEV.*$Set$value", TAG, "Value", false},
      {"DEV.*$Set$value", REF, "DEV.A1$Set$value", true},
      {"DEV.*$Set$value", REF, "xDEV.A1$Set$values", true},
      {"DEV.*$Set$value", REF, "DEV.A1$Setting$value", false},
      {"dev1", DEV, "dev1", true},
      {"dev1", DEV, "dev12", false},
      {"dev1", PROP, "any", true},
      {"dev1", TAG, "any", true},
      {"dev1", REF, "dev1", true},
      {"dev1", REF, "dev1$p$t", false},
      {" a $ b ", DEV, "a", true},
      {" a $ b ", DEV, " a ", false},
      {" a $ b ", PROP, "b", true},
      {" a $ b ", REF, " a $ b ", true},
      {" a $ b ", REF, "a$b", false},
      {"a\\$b$c", DEV, "a$b", true},
      {"a\\$b$c", PROP, "c", true},
      {"a\\$b$c", REF, "a\\$b$c", true},
      {"", REF, "whatever", true},
      {"", DEV, "whatever", true},
      {"a*b$*", DEV, "xaYbz", true},
      {"a*b$*", DEV, "ba", false},
      {"a*b$*", DEV, "", false},
      {"*abc$*", DEV, "xabcx", true},
      {"a**b", DEV, "ab", true},
      {"ab*ab", DEV, "ab", false},
      {"ab*ab", DEV, "abab", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " / " + c.text);
    // A fresh filter per case, so no pattern from an earlier case stays behind.
    qelFilt filter;
    filter.set(c.filter);
    const bool matches = c.part == DEV    ? filter.devApply(c.text)
                         : c.part == PROP ? filter.propApply(c.text)
                         : c.part == TAG  ? filter.tagApply(c.text)
                                          : filter.refApply(c.text);
    EXPECT_EQ(matches, c.matches);
  }
}

TEST(QelFilt, NullTextAndEmptyFilterMatchEverything) {
  qelFilt filter;
  EXPECT_EQ(filter.get(), nullptr);
  EXPECT_TRUE(filter.devApply("x"));
  EXPECT_TRUE(filter.refApply("x$y$z"));

  filter.set("dev1$prop$tag");
  EXPECT_STREQ(filter.get(), "dev1$prop$tag");
  EXPECT_FALSE(filter.devApply("other"));
  // A null text passes even a filter that has just refused "other".
  EXPECT_TRUE(filter.devApply(nullptr));
  EXPECT_TRUE(filter.refApply(nullptr));

  // Setting a null pattern returns the filter to the match-all state it started in.
  filter.set(nullptr);
  EXPECT_EQ(filter.get(), nullptr);
  EXPECT_TRUE(filter.devApply("other"));
  EXPECT_TRUE(filter.tagApply("other"));
}

TEST(QelFilt, EachSetReplacesTheWholeFilter) {
  qelFilt filter;
  filter.set("a$b$c");
  // The property and tag parts of "a$b$c" are dropped too, so they match anything again.
  filter.set("x");
  EXPECT_STREQ(filter.get(), "x");
  EXPECT_TRUE(filter.devApply("x"));
  EXPECT_FALSE(filter.devApply("a"));
  EXPECT_TRUE(filter.propApply("anything"));
  EXPECT_TRUE(filter.tagApply("anything"));
}

TEST(QelFiltThreads, SetWhileOtherThreadsApply) {
  qelFilt filter;
  // The loop below alternates between this pattern and "B*$*$*"; both refuse "C1".
  filter.set("A*$*$*");
  std::atomic<bool> stop{false};
  std::vector<std::thread> readers;
  for (int r = 0; r < 2; ++r) {
    readers.emplace_back([&filter, &stop] {
      while (!stop.load()) {
        // Every filter set refuses these; an empty or half-built one would not.
        EXPECT_FALSE(filter.devApply("C1"));
        EXPECT_FALSE(filter.refApply("C1$p$t"));
      }
    });
  }
  // The 2000 sets race with the readers; stop is raised only after the loop, and the joins wait
  // for the readers' last checks.
  for (int i = 0; i < 2000; ++i) filter.set(i % 2 == 0 ? "B*$*$*" : "A*$*$*");
  stop = true;
  for (std::thread& reader : readers) reader.join();
}

}  // namespace
