/*
 * Checks that each Level enum value, its numeric code, its shared name constant and its text all
 * map onto each other, that fromString accepts only the exact upper-case names, and that toString
 * does not throw for a value without a name.
 */
#include "Level.h"

#include <gtest/gtest.h>

#include "LogException.h"

namespace Zavo {
namespace Log {
namespace {

struct LevelCase {
  Level::LogLevel level;
  int value;
  // A reference, so the loop can check that toString hands back this very constant object and not
  // an equal copy.
  const std::string& constant;
  const char* text;
};

TEST(LevelTest, NamesAndValuesMatchBothWays) {
  const LevelCase cases[] = {
      {Level::LL_AUDIT, 10, Level::LOGGING_AUDIT, "AUDIT"},
      {Level::LL_ERROR, 20, Level::LOGGING_ERROR, "ERROR"},
      {Level::LL_WARNING, 30, Level::LOGGING_WARNING, "WARNING"},
      {Level::LL_INFO, 40, Level::LOGGING_INFO, "INFO"},
      {Level::LL_DEBUG, 50, Level::LOGGING_DEBUG, "DEBUG"},
      {Level::LL_TRACE, 60, Level::LOGGING_TRACE, "TRACE"},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.value, static_cast<int>(c.level));
    EXPECT_EQ(c.text, c.constant);
    EXPECT_EQ(&c.constant, &Level::toString(c.level));
    EXPECT_EQ(c.level, Level::fromString(c.text));
  }
}

TEST(LevelTest, FromStringTakesOnlyTheExactNames) {
  for (const char* text : {"debug", "Debug", " DEBUG", "DEBUG ", "", "LOUD"}) {
    SCOPED_TRACE(text);
    try {
      Level::fromString(text);
      ADD_FAILURE() << "no exception";
    } catch (const LogException& e) {
      EXPECT_EQ(std::string("There is no '") + text + "' LogLevel defined.", e.what());
    }
  }
}

TEST(LevelTest, ToStringOfAnUnknownValueIsUnknown) {
  // 35 falls between WARNING (30) and INFO (40), so it names no level.
  EXPECT_EQ("UNKNOWN", Level::toString(Level::LogLevel(35)));
}

}  // namespace
}  // namespace Log
}  // namespace Zavo
