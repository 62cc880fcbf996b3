/*
 * Checks the text form of LogMessage, that its getters return the constructor's arguments as
 * given, and how LogException builds what() with and without a source location.
 */
#include "LogMessage.h"

#include <gtest/gtest.h>

#include "LogException.h"

namespace Zavo {
namespace Log {
namespace {

using Util::TimeUtils::Time;

struct ShapeCase {
  int32_t line;
  const char* file;
  const char* afterTime;
};

TEST(LogMessageTest, TextShapesFollowFileAndLine) {
  // The expected lines are built from formatTimeEx of this same value, so only the text after the
  // time is pinned down here.
  const Time time(1236989366005120ULL);
  // The rows fix the rule: the file name appears only when non-empty, and ':line' follows only a
  // positive line, even with no file name (12 with no file gives " :12").
  const ShapeCase cases[] = {
      {0, "", " zavo.kiv WARNING lost"},
      {-3, "", " zavo.kiv WARNING lost"},
      {0, "F.ext", " zavo.kiv F.ext WARNING lost"},
      {12, "F.ext", " zavo.kiv F.ext:12 WARNING lost"},
      {12, "", " zavo.kiv :12 WARNING lost"},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + " '" + c.file + "'");
    const LogMessage message("zavo.kiv", time, Level::LL_WARNING, "lost", c.line, c.file);
    EXPECT_EQ(Util::TimeUtils::formatTimeEx(time) + c.afterTime, message.toString());
  }
}

TEST(LogMessageTest, KeepsWhatItWasGiven) {
  const LogMessage message("a.b", Time(7), Level::LL_AUDIT, "text", 5, "x.cpp");
  EXPECT_EQ("a.b", message.getLoggerName());
  EXPECT_EQ(Time(7), message.getTime());
  EXPECT_EQ(Level::LL_AUDIT, message.getLevel());
  EXPECT_EQ("text", message.getMsg());
  EXPECT_EQ(5, message.getLineNumber());
  EXPECT_EQ("x.cpp", message.getFileName());
}

TEST(LogExceptionTest, LocationFormJoinsFileAndLine) {
  // The three-argument form appends " (file:line)" to the message, and the one-argument form
  // leaves the message unchanged.
  EXPECT_STREQ("failed (Out.cpp:17)", LogException("failed", "Out.cpp", 17).what());
  EXPECT_STREQ("failed", LogException("failed").what());
}

}  // namespace
}  // namespace Log
}  // namespace Zavo
