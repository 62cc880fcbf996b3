/*
 * Checks that SignalLine::write prints the same line the log would: a header "(INFO at <time>) "
 * or "(ERRO at <time>) ", then the two parts joined and a newline. A kind whose bit is outside the
 * mask prints nothing, and a long text is cut to one bounded line. SetUp calls prepare before any
 * write. The time test calls prepare again after each move of the virtual clock, so the header
 * shows the moment of that clock.
 */
#include "SignalLine.h"

#include <gtest/gtest.h>

#include <string>

#include "ManLogFixture.h"
#include "ManTestHooks.h"
#include "ManUtcOffset.h"

namespace {

class SignalLineTest : public ManLogFixture {
 protected:
  void SetUp() override {
    ManLogFixture::SetUp();
    // prepare runs after the log fixture is set up, because every write below depends on it.
    SignalLine::prepare();
  }
};

TEST_F(SignalLineTest, WritesAsTheLogWouldWithoutItsBuffers) {
  // START_TEXT is the fixture's start time as the header prints it, so every case that has a
  // header shares this prefix.
  const std::string head = std::string("(INFO at ") + START_TEXT + ") ";
  struct Case {
    const char* name;
    mess kind;
    const char* first;
    const char* second;
    std::string written;
  };
  // A one-character text is printed bare with no header, yet "a" and "b" split across the two
  // parts still get one. The {1, 0x2} kind has a bit outside the mask, so nothing is printed.
  const Case cases[] = {
      {"one text", TYP_ANY, "The manager has got an unknown signal", "",
       head + "The manager has got an unknown signal\n"},
      {"head and tail", TYP_ANY, "The manager being terminated by ", "SIGTERM",
       head + "The manager being terminated by SIGTERM\n"},
      {"two characters across the parts", TYP_ANY, "a", "b", head + "ab\n"},
      {"one character: no header", TYP_ANY, "", "x", "x\n"},
      {"error kind", ETYP_ANY, "failed", "", std::string("(ERRO at ") + START_TEXT + ") failed\n"},
      {"bit not in the mask", {1, 0x2}, "hidden", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(printed([&] { SignalLine::write(c.kind, c.first, c.second); }), c.written);
  }
  // The second part can be left out, and the result matches a one-part write.
  EXPECT_EQ(printed([] { SignalLine::write(TYP_ANY, "alone"); }), head + "alone\n");
}

// A time cut to 32 bits would fall 136 years earlier, in 1904, and take that moment's offset.
TEST_F(SignalLineTest, HeaderTakesTheSummerTimeOffsetOfTheMomentPast2038) {
  struct Case {
    const char* name;
    int64_t ms;
    int64_t offset;
    const char* head;
  };
  // Header time is UTC plus the offset. 2218104000000 ms is 12:00 UTC on 2040-04-15, and adding
  // 7200 s gives 14:00. 2236593600000 ms is also 12:00 UTC, and its 3600 s offset gives 13:00.
  const Case cases[] = {
      {"summer time, April 2040", 2218104000000, 7200, "(INFO at 2040.04.15 14:00:00.000) "},
      {"summer time, July 2040", 2224756800000, 7200, "(INFO at 2040.07.01 14:00:00.000) "},
      {"winter time, November 2040", 2236593600000, 3600, "(INFO at 2040.11.15 13:00:00.000) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The offset helper takes seconds, so the milliseconds are divided by 1000. It must agree with
    // the header on its own.
    EXPECT_EQ(utcOffsetSeconds(c.ms / 1000), c.offset);
    ManTestHooks::useVirtualClock(c.ms);
    // prepare is re-run so the header is taken from the clock just set.
    SignalLine::prepare();
    EXPECT_EQ(printed([] { SignalLine::write(TYP_ANY, "now"); }), std::string(c.head) + "now\n");
  }
}

TEST_F(SignalLineTest, LongTextIsCutToOneBoundedLine) {
  const std::string tail(400, 'x');
  const std::string line = printed([&] { SignalLine::write(TYP_ANY, "head ", tail.c_str()); });
  // The head plus 400 characters is too long, so the line is cut to exactly 256 bytes, and the
  // last of those bytes is still the newline.
  ASSERT_EQ(line.size(), 256u);
  EXPECT_EQ(line.back(), '\n');
  EXPECT_EQ(line.substr(0, 9), "(INFO at ");
}

}  // namespace
