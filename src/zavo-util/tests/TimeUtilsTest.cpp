/*
 * Checks Time, a microsecond count built from a value and a unit, and the helpers around it: unit
 * conversion that truncates, arithmetic that wraps like unsigned numbers, scaling that saturates
 * at 0 and the maximum, local-time formatting under a chosen TZ, and the wall clock and sleep. The
 * formatting tests run in TimeFormatTest, so each one's TZ change is undone before the next test.
 */
#include "TimeUtils.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>

#include <gtest/gtest.h>

namespace Zavo {
namespace Util {
namespace TimeUtils {
namespace {

const Time::Value MAX = std::numeric_limits<Time::Value>::max();

TEST(TimeTest, ConvertsBetweenUnitsTruncating) {
  const struct {
    Time::Value value;
    int unit;
    int asUnit;
    Time::Value expected;
  } cases[] = {
      {2, sec, msec, 2000},
      {1500, msec, sec, 1},
      {5, day, hour, 120},
      {1, min, sec, 60},
      {1, hour, usec, 3600000000u},
      {1, day, sec, 86400},
      {999, usec, msec, 0},
      {9, 9, 9, 9},
      {9, 9, usec, 9},
      {7, sec, -1, 7000000},
      {MAX, usec, day, MAX / 86400000000u},
  };
  // Unit codes 9 and -1 match none of the named units, and these rows expect them to act as
  // microseconds: 9 stays 9, and 7 seconds read in -1 gives 7000000; MAX microseconds read as days
  // are truncated by 86400000000.
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, Time(c.value, TimeUnit(c.unit)).get(TimeUnit(c.asUnit)))
        << c.value << " in unit " << c.unit << " as unit " << c.asUnit;
  }
}

TEST(TimeTest, SetReplacesTheCount) {
  Time time(3, hour);
  time.set(4, msec);
  EXPECT_EQ(4000u, time.get(usec));
}

TEST(TimeTest, ArithmeticWrapsModulo2To64) {
  // MAX + 2 wraps to 1, and 1 - 2 wraps to MAX.
  EXPECT_EQ(Time(1), Time(MAX) + Time(2));
  EXPECT_EQ(Time(MAX), Time(1) - Time(2));
  // Converting MAX milliseconds to microseconds wraps the same way instead of saturating.
  EXPECT_EQ(Time(MAX * 1000), Time(MAX, msec));
  Time sum(MAX);
  sum += Time(1);
  EXPECT_EQ(Time(0), sum);
}

TEST(TimeTest, ComparesUnsignedCounts) {
  EXPECT_TRUE(Time(1) > Time(0));
  EXPECT_FALSE(Time(0) > Time(0));
  EXPECT_TRUE(Time(MAX) > Time(1));
  EXPECT_TRUE(Time(1) != Time(2));
  EXPECT_FALSE(Time(2, msec) != Time(2000));
  EXPECT_TRUE(Time(1) < Time(2) && Time(2) <= Time(2) && Time(2) >= Time(2));
}

TEST(TimeTest, ScalesByIntegersAndDoubles) {
  EXPECT_EQ(Time(30), Time(10) * Time::Value(3));
  EXPECT_EQ(Time(15), Time(10) * 1.5);
  EXPECT_EQ(Time(3), Time(10) / Time::Value(3));
  EXPECT_EQ(Time(4), Time(10) / 2.5);
  // Time divided by Time is a plain ratio as a double: 10 / 4 gives 2.5.
  EXPECT_DOUBLE_EQ(2.5, Time(10) / Time(4));
  Time time(10);
  time *= Time::Value(2);
  // 10 * 2 gives 20, then 20 / 4.0 gives 5.
  time /= 4.0;
  EXPECT_EQ(Time(5), time);
}

TEST(TimeTest, ScalingOutOfRangeSaturates) {
  // A negative factor gives 0 and a product past the maximum gives MAX; dividing by zero gives
  // MAX, except 0 / 0.0, which gives 0.
  EXPECT_EQ(Time(0), Time(10) * -1.0);
  EXPECT_EQ(Time(MAX), Time(MAX) * 2.0);
  EXPECT_EQ(Time(MAX), Time(10) / Time::Value(0));
  EXPECT_EQ(Time(MAX), Time(10) / 0.0);
  EXPECT_EQ(Time(0), Time(0) / 0.0);
}

// Runs a test in a given time zone and restores the process's zone afterwards.
class TimeFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* zone = std::getenv("TZ");
    // An unset TZ is told apart from an empty one, so TearDown can unset it again.
    hadZone_ = zone != nullptr;
    if (hadZone_) savedZone_ = zone;
  }
  void TearDown() override {
    if (hadZone_) {
      setenv("TZ", savedZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    // tzset makes the C library re-read TZ; without it, later tests would still format in the last
    // zone used.
    tzset();
  }
  static void useZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
  }

 private:
  bool hadZone_ = false;
  std::string savedZone_;
};

// 2009-03-14 15:09:26 UTC
const Time::Value PI_DAY = 1237043366;

TEST_F(TimeFormatTest, FormatsLocalTimeOfWholeSeconds) {
  useZone("UTC");
  // The 999999 microseconds are dropped, not rounded up into the next second.
  EXPECT_EQ("2009.03.14 15:09:26", formatTime(Time(PI_DAY * 1000000 + 999999)));
  EXPECT_EQ("1970.01.01 00:00:00", formatTime(Time(0)));
  // The POSIX zone "CET-1" is one hour east of UTC, so 15:09:26 UTC reads 16:09:26.
  useZone("CET-1");
  EXPECT_EQ("2009.03.14 16:09:26", formatTime(Time(PI_DAY, sec)));
}

TEST_F(TimeFormatTest, FormatsTimesPastTheEndOfA32BitTime) {
  useZone("UTC");
  // 2147483647 is the largest second a signed 32-bit count holds; the next rows go past it.
  EXPECT_EQ("2038.01.19 03:14:07", formatTime(Time(2147483647, sec)));
  EXPECT_EQ("2038.01.19 03:14:08", formatTime(Time(2147483648, sec)));
  EXPECT_EQ("2040.01.01 00:00:00", formatTime(Time(2208988800, sec)));
  useZone("CET-1CEST,M3.5.0,M10.5.0/3");
  // 2224756800 seconds is 2040-07-01 12:00:00 UTC; with summer time in force it reads two hours
  // later, plus 5 microseconds.
  EXPECT_EQ("2040.07.01 14:00:00:000005", formatTimeEx(Time(2224756800000005)));
}

TEST_F(TimeFormatTest, ExtendedFormatAddsSixDigitMicroseconds) {
  useZone("UTC");
  // 5120 microseconds print as six zero-padded digits, 005120, after a colon.
  EXPECT_EQ("2009.03.14 15:09:26:005120", formatTimeEx(Time(PI_DAY * 1000000 + 5120)));
  EXPECT_EQ("2009.03.14 15:09:26:000000", formatTimeEx(Time(PI_DAY, sec)));
  EXPECT_EQ("2009.03.14 15:09:26:999999", formatTimeEx(Time(PI_DAY * 1000000 + 999999)));
}

Time::Value systemMicros() {
  return static_cast<Time::Value>(std::chrono::duration_cast<std::chrono::microseconds>(
                                      std::chrono::system_clock::now().time_since_epoch())
                                      .count());
}

TEST(TimeClockTest, CurrentTimeIsTheWallClockInMicroseconds) {
  // The reading must fall between two reads of the system clock taken around it.
  const Time::Value before = systemMicros();
  const Time now = getCurrentTime();
  const Time::Value after = systemMicros();
  EXPECT_LE(before, now.get(usec));
  EXPECT_GE(after, now.get(usec));
}

TEST(TimeClockTest, SleepBlocksForTheDuration) {
  // The steady clock measures the sleep, so changes to the wall clock cannot affect the result.
  const auto start = std::chrono::steady_clock::now();
  sleep(Time(2, msec));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2));
  // A zero duration must return as well.
  sleep(Time(0));
}

}  // namespace
}  // namespace TimeUtils
}  // namespace Util
}  // namespace Zavo
