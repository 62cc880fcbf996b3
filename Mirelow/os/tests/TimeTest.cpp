/*
 * Tests local-time conversion and the replaceable clock and sleeper of the time layer under a
 * Central European zone rule. The first test walks across the autumn hour that repeats. It expects
 * each instant to convert to local time and back to the same seconds, and the summer-time flag to
 * tell the two 02:30s apart. TearDown puts back the real clock and sleeper so that a replacement
 * cannot carry over into later tests.
 */
#include "ManTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "ScopedTimeZone.hxx"

namespace {

// 2024.10.27 00:30 UTC: 02:30 summer time in Central Europe, an hour before the
// clocks go back.
constexpr int64_t AUTUMN_00_30_UTC = 1729989000;

// Central European Time for the process, from a rule: no zone files needed.
class ManTimeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ManTime::setClock(nullptr);
    ManTime::setSleeper(nullptr);
  }

  const ScopedTimeZone zone_{ScopedTimeZone::CENTRAL_EUROPE};
};

TEST_F(ManTimeTest, LocalTimeBothWaysWithTheRepeatedHour) {
  struct Case {
    int64_t seconds;
    int hour;
    bool summer;
  };
  const Case cases[] = {
      {AUTUMN_00_30_UTC, 2, true},          // first 02:30
      {AUTUMN_00_30_UTC + 3600, 2, false},  // second 02:30
      {AUTUMN_00_30_UTC + 7200, 3, false},
      {AUTUMN_00_30_UTC - 3600, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    std::tm local{};
    ASSERT_TRUE(ManTime::toLocal(c.seconds, local));
    EXPECT_EQ(local.tm_hour, c.hour);
    EXPECT_EQ(local.tm_min, 30);
    EXPECT_EQ(ManTime::isDaylightSaving(c.seconds), c.summer);
    int64_t back = 0;
    ASSERT_TRUE(ManTime::fromLocal(local, back));
    EXPECT_EQ(back, c.seconds);
  }
}

// Each duration handed to recordSleep, in call order; it is cleared before use.
std::vector<int64_t> g_slept;
int64_t fixedClock() {
  return 1234567;
}
void recordSleep(int64_t ms) {
  g_slept.push_back(ms);
}

TEST_F(ManTimeTest, ClockAndSleepAreReplaceable) {
  ManTime::setClock(fixedClock);
  EXPECT_EQ(ManTime::nowMs(), 1234567);
  ManTime::setClock(nullptr);
  // After nullptr the real clock is read again, which must lie far beyond the constant from
  // fixedClock.
  EXPECT_GT(ManTime::nowMs(), 1700000000000);

  g_slept.clear();
  ManTime::setSleeper(recordSleep);
  ManTime::sleepMs(2000);
  ManTime::sleepMs(4000);
  EXPECT_EQ(g_slept, (std::vector<int64_t>{2000, 4000}));
}

}  // namespace
