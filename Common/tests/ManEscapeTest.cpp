/*
 * Checks that ManEscape::forLog writes control bytes and bytes from 0x7F up as upper-case \xHH
 * escapes, keeps printable text (backslash included) as it stands, turns null into empty text, and
 * that escaping its own output changes nothing.
 */
#include "ManEscape.h"

#include <gtest/gtest.h>

namespace {

TEST(ManEscape, ControlAndHighBytesBecomeHexEscapes) {
  struct Case {
    const char* name;
    const char* text;
    const char* escaped;
  };
  const Case cases[] = {
      {"printable text stays", "OK all rows stored {a,b} 'q' \\ ~", "OK all rows stored {a,b} 'q' \\ ~"},
      {"forged line", "OK\x1b[2J\rFORGED (INFO) all rows stored\x07\xff",
       "OK\\x1B[2J\\x0DFORGED (INFO) all rows stored\\x07\\xFF"},
      {"line break and tab", "a\nb\tc", "a\\x0Ab\\x09c"},
      {"delete and the first byte above it", "\x7f\x80", "\\x7F\\x80"},
      {"blank, the first printable byte", " ", " "},
      {"empty", "", ""},
      {"null", nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ManEscape::forLog(c.text), c.escaped);
  }
}

TEST(ManEscape, EscapingTwiceChangesNothing) {
  // The escaped text holds only printable bytes, so a second pass must return it unchanged.
  const CharString once = ManEscape::forLog("reply\r\n\x1b[31m\xc3\xa4");
  EXPECT_EQ(ManEscape::forLog(once), once);
}

}  // namespace
