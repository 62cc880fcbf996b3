#include "ManClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "ManLogFixture.h"

namespace {

int64_t g_now = 0;
int64_t testNow() {
  return g_now;
}
int64_t otherNow() {
  return g_now + 500000;
}

class SteadyTime : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 1700000000000;
    ManClock::bind(&testNow);
  }
  void TearDown() override { ManClock::bind(nullptr); }
};

TEST_F(SteadyTime, CountsForwardStepsOfTheBoundSourceOnly) {
  struct Step {
    const char* name;
    int64_t sourceStep;
    int64_t steadyStep;
  };
  const Step steps[] = {
      {"forward", 1500, 1500},
      {"an hour back", -3600000, 0},
      {"forward after the step back", 250, 250},
      {"standing still", 0, 0},
      {"a day forward", 86400000, 86400000},
  };
  int64_t before = steadyTimeMs();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    g_now += step.sourceStep;
    const int64_t after = steadyTimeMs();
    EXPECT_EQ(after - before, step.steadyStep);
    before = after;
  }
}

TEST_F(SteadyTime, RebindingNeitherJumpsNorGoesBack) {
  g_now += 1000;
  const int64_t before = steadyTimeMs();
  ManClock::bind(&otherNow);  // half a million ms ahead of the first source
  EXPECT_EQ(steadyTimeMs(), before);
  g_now += 20;
  EXPECT_EQ(steadyTimeMs(), before + 20);
  ManClock::bind(&testNow);  // back by half a million ms
  EXPECT_EQ(steadyTimeMs(), before + 20);
}

// Lets the system's steady clock run on by a few milliseconds.
void letTheSystemClockRun() {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3);
  while (std::chrono::steady_clock::now() < until) std::this_thread::yield();
}

// Sources that are hours apart, bound, unbound and bound again in turn: the
// reading goes on from where it was, the bound source's forward steps still
// count in full, and unbound it runs on with the system's clock at once.
TEST_F(SteadyTime, NeverGoesBackAcrossAnySequenceOfBindings) {
  struct Step {
    const char* name;
    ManClock::Source source;
    int64_t sourceStep;
  };
  const Step steps[] = {
      {"two hours on the first source", &testNow, 7200000},
      {"unbound", nullptr, 0},
      {"the other source", &otherNow, 1000},
      {"unbound again", nullptr, 0},
      {"unbound twice", nullptr, 0},
      {"the first source", &testNow, 86400000},
      {"unbound after a day", nullptr, 0},
      {"the first source again", &testNow, 5},
  };
  int64_t before = steadyTimeMs();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ManClock::bind(step.source);
    const int64_t rebound = steadyTimeMs();
    EXPECT_GE(rebound, before);
    g_now += step.sourceStep;
    if (step.source == nullptr) letTheSystemClockRun();
    const int64_t after = steadyTimeMs();
    if (step.source != nullptr) {
      EXPECT_EQ(after - rebound, step.sourceStep);
    } else {
      EXPECT_GT(after, rebound);
    }
    before = after;
  }
}

TEST(SteadyTimeSystem, NeverGoesBackOnTheSystemClock) {
  ManClock::bind(nullptr);
  int64_t last = steadyTimeMs();
  for (int i = 0; i < 1000; ++i) {
    const int64_t now = steadyTimeMs();
    ASSERT_GE(now, last);
    last = now;
  }
}

// A virtual clock that stands still: bound, the steady reading does not move.
int64_t standingNow() {
  return 1700000000000;
}

// One thread reads the steady clock while another binds a source, unbinds it,
// lets the system's clock run on a little and binds the source again, round
// after round: no reading is below the one before it.
TEST(SteadyTimeThreads, NeverGoesBackWhileAnotherThreadRebinds) {
  std::atomic<bool> done{false};
  std::atomic<int64_t> reads{0};
  std::atomic<int64_t> furthestBack{0};
  std::thread reader([&] {
    int64_t last = steadyTimeMs();
    while (!done.load()) {
      const int64_t now = steadyTimeMs();
      if (last - now > furthestBack.load()) furthestBack = last - now;
      last = now;
      ++reads;
    }
  });
  const auto readsOn = [&reads] {
    const int64_t from = reads.load();
    while (reads.load() < from + 3) std::this_thread::yield();
  };
  for (int round = 0; round < 100; ++round) {
    ManClock::bind(&standingNow);
    readsOn();
    ManClock::bind(nullptr);
    letTheSystemClockRun();
    ManClock::bind(&standingNow);
    readsOn();
  }
  done = true;
  reader.join();
  ManClock::bind(nullptr);
  EXPECT_EQ(furthestBack.load(), 0);
}

// Log line times in the log fixture's zone, Central European Time with summer time.
class TimeStampText : public ManLogFixture {};

TEST_F(TimeStampText, LocalTimeOnBothSidesOfTheEndOfA32BitTime) {
  struct Case {
    const char* name;
    int64_t ms;
    const char* text;
  };
  const Case cases[] = {
      {"before 1970", -1, "1970.01.01 00:59:59.999"},
      {"last second of a 32-bit time", 2147483647999, "2038.01.19 04:14:07.999"},
      {"first second past it", 2147483648000, "2038.01.19 04:14:08.000"},
      {"winter 2040", 2208988800005, "2040.01.01 01:00:00.005"},
      {"summer 2040", 2224756800000, "2040.07.01 14:00:00.000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(timeStampText(c.ms).c_str(), c.text);
  }
}

}  // namespace
