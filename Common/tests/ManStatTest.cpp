/*
 * Tests the statistics pieces: ManStatValue accumulates fed numbers, reduces them per period by a
 * calc mode and prints them by a show mode; ManLogTimer is due once per period; ManLog is a block
 * of such rows under one message kind, checked with set(bool), printed with show() and cleared
 * with reset(). Time comes from the fixture's virtual clock, moved only by PlatformClock::advance,
 * so period ends are exact. Periods are passed as variables that the block rereads at each check.
 */
#include "ManStat.h"

#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ManLogFixture.h"
#include "ManTestHooks.h"
#include "PlatformClock.hxx"

namespace {

// Kind and mask share bit 0x10, so blocks of this kind pass the mask ManLogBlock::SetUp sets.
constexpr mess STAT_KIND = {4, 0x10};
constexpr int32_t STAT_MASK = 0x10;

class ManStat : public ManLogFixture {};

TEST_F(ManStat, ShowTextsByMode) {
  struct Case {
    double value;
    int mode;
    const char* text;
  };
  // SHOW_INT cuts toward zero and stops at the largest int64; SHOW_TIME shows 0 as empty;
  // SHOW_DURATION gives signed hours:minutes:seconds.ms with hours past 99, e.g. 3723004 ms is 1 h
  // 2 min 3 s 4 ms; unknown modes show nothing.
  const Case cases[] = {
      {1.5, SHOW_REAL, "1.500"},
      {2.9, SHOW_INT, "2"},
      {-2.9, SHOW_INT, "-2"},
      {1e30, SHOW_INT, "9223372036854775807"},
      {1.0, SHOW_YESNO, "yes"},
      {0.0, SHOW_YESNO, "no"},
      {0.0, SHOW_TIME, ""},
      {static_cast<double>(START_MS), SHOW_TIME, START_TEXT},
      {3723004.0, SHOW_DURATION, "01:02:03.004"},
      {100 * 3600000.0, SHOW_DURATION, "100:00:00.000"},
      {-1500.0, SHOW_DURATION, "-00:00:01.500"},
      {5.0, SHOW_NONE, ""},
      {5.0, 6, ""},
      {5.0, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.value) + " mode " + std::to_string(c.mode));
    EXPECT_EQ(ManStatValue::show(c.value, c.mode), c.text);
  }
}

TEST_F(ManStat, ValueReducesByItsCalcMode) {
  struct Case {
    const char* name;
    int calcAs;
    std::vector<double> fed;
    double figure;
  };
  // CALC_RATE divides the sum by the period in seconds, 5 + 7 over 2 s giving 6; CALC_MAX starts
  // from the reset figure 0, which no negative beats; an unknown mode keeps the -1 the value was
  // made with.
  const Case cases[] = {
      {"average", CALC_AVERAGE, {2, 4, 9}, 5},
      {"average of nothing is the accumulator", CALC_AVERAGE, {}, 0},
      {"rate over 2000 ms", CALC_RATE, {5, 7}, 6},
      {"sum", CALC_SUM, {5, 7}, 12},
      {"last", CALC_LAST, {5, 7, 3}, 3},
      {"max", CALC_MAX, {3, 9, 4}, 9},
      {"max of negatives after reset stays 0", CALC_MAX, {-3}, 0},
      {"unknown mode keeps the figure", 9, {5}, -1},
  };
  const int64_t period = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManTestHooks::useVirtualClock(START_MS);
    ManStatValue value(-1, c.calcAs, false, period, true);
    // The check right after this 0.0 ends a first period, so the 0.0 is not in the figures below
    // and the measured period runs 2000 ms from here.
    value.set(0.0);
    value.set(true);  // the first period counts from time 0
    for (double v : c.fed) value.set(v);
    PlatformClock::advance(2000);
    // Exactly 2000 ms later the period is due and the fed values are reduced.
    EXPECT_TRUE(value.set(false));
    EXPECT_DOUBLE_EQ(value.value(), c.figure);
  }
}

TEST_F(ManStat, ValueStandsUntilFedAgain) {
  const int64_t period = 10;
  ManStatValue value(0, CALC_SUM, true, period, false);
  value.set(4.0);
  EXPECT_TRUE(value.set(false));
  PlatformClock::advance(1);
  EXPECT_TRUE(value.set(false));  // not fed since: stands, nothing recomputed
  value.set(1.0);
  // Fed again 1 ms into the 10 ms period, so this check is not due.
  EXPECT_FALSE(value.set(false));
  PlatformClock::advance(10);
  EXPECT_TRUE(value.set(false));
  EXPECT_DOUBLE_EQ(value.value(), 5.0);  // no reset: the accumulator went on
  EXPECT_EQ(value.showf(SHOW_INT), "5");
}

TEST_F(ManStat, TimerIsDueOncePerPeriodFirstAtOnce) {
  int64_t period = 1000;
  ManLogTimer timer(period, false);
  std::vector<int64_t> due;
  for (int step = 0; step < 300; ++step) {
    // Steps of 10 ms over 3000 ms: due at once, then every 1000 ms, three times in all.
    if (timer.elapsed()) due.push_back(PlatformClock::nowMs() - START_MS);
    PlatformClock::advance(10);
  }
  EXPECT_EQ(due, (std::vector<int64_t>{0, 1000, 2000}));
}

class ManLogBlock : public ManLogFixture {
 protected:
  void SetUp() override {
    ManLogFixture::SetUp();
    ManTestHooks::setMask(STAT_MASK);
  }
  // Starts a period of the block at the current time.
  void reduceAndShow(ManLog& block) {
    // Row 0 is fed so the check has something to reduce; the printed text is discarded.
    block.set(0.0, 0);
    ASSERT_TRUE(block.set(true));
    printed([&] { block.show(); });
  }
};

TEST_F(ManLogBlock, ShowsTitleElapsedTimeAndRows) {
  int64_t period = 2;
  ManLog block("Block", STAT_KIND, period, true);
  block.add("rate: ", CALC_RATE, SHOW_REAL, false, " [per sec]");
  block.add("largest: ", CALC_MAX, SHOW_INT, false, nullptr);
  block.add("connected: ", CALC_LAST, SHOW_YESNO, false, nullptr);
  block.add("last: ", CALC_LAST, SHOW_TIME, true, nullptr);
  block.add("duration: [", CALC_LAST, SHOW_DURATION, false, "]");
  reduceAndShow(block);

  // Rate row: 5 + 7 over 2 s gives 6.000; the max row gets 12, and the yes/no row 1, shown as yes.
  block.set(5, 0);
  block.set(7, 0);
  block.set(12, 1);
  block.set(1, 2);
  block.set(static_cast<double>(START_MS), 3);
  block.set(3723004, 4);
  // 1999 ms is one short of the 2 s period; one more makes it due, and the title shows the check's
  // time, START_MS + 2000.
  PlatformClock::advance(1999);
  EXPECT_FALSE(block.set(false));
  PlatformClock::advance(1);
  EXPECT_TRUE(block.set(false));
  EXPECT_EQ(printed([&] { block.show(); }),
            std::string("(STAT at 2012.02.22 21:23:30.045) Block (within 2000 msec)\n") +
                "\n"
                "rate: 6.000 [per sec]\n"
                "largest: 12\n"
                "connected: yes\n"
                "last: " +
                START_TEXT +
                "\n"
                "duration: []\n"
                "\n");
}

TEST_F(ManLogBlock, FirstCheckOffersTheBlockWithZeroFigures) {
  int64_t period = 10;
  ManLog block(nullptr, STAT_KIND, period, false);
  block.add("sum ", CALC_SUM, SHOW_INT, false, nullptr);
  // A new block is due at its first check with nothing fed and shows zero figures; with a null
  // title the header goes straight before the first row.
  EXPECT_TRUE(block.set(false));
  EXPECT_EQ(block.value(0), 0.0);
  EXPECT_EQ(printed([&] { block.show(); }), "(STAT at 2012.02.22 21:23:28.045) sum 0\n\n");
}

// The first interval of a block runs from its creation, not from time 0; one
// reduced at its creation waits to be shown as well.
TEST_F(ManLogBlock, FirstBlockCountsFromTheBlocksCreation) {
  struct Case {
    int64_t after;
    const char* title;
    const char* rate;
  };
  // The clock runs on between cases, so the second block is made at START_MS + 1500 and checked at
  // once: 0 ms leaves its rate at 3.000, while the first gives 3 over 1.5 s = 2.000.
  const Case cases[] = {
      {1500, "(STAT at 2012.02.22 21:23:29.545) Block (within 1500 msec)\n", "rate: 2.000 [per sec]\n"},
      {0, "(STAT at 2012.02.22 21:23:29.545) Block (within 0 msec)\n", "rate: 3.000 [per sec]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    int64_t period = 10;
    ManLog block("Block", STAT_KIND, period, true);
    block.add("rate: ", CALC_RATE, SHOW_REAL, false, " [per sec]");
    block.set(3, 0);
    PlatformClock::advance(c.after);
    EXPECT_TRUE(block.set(false));
    EXPECT_TRUE(block.set(false)) << "waits to be shown";
    EXPECT_EQ(printed([&] { block.show(); }), std::string(c.title) + "\n" + c.rate + "\n");
  }
}

TEST_F(ManLogBlock, WaitsToBeShownWithoutRecomputing) {
  int64_t period = 10;
  ManLog block("B", STAT_KIND, period, false);
  block.add("sum ", CALC_SUM, SHOW_INT, false, nullptr);
  reduceAndShow(block);
  block.set(3, 0);
  PlatformClock::advance(10);
  ASSERT_TRUE(block.set(false));
  block.set(4, 0);
  PlatformClock::advance(10);
  // Due but not reset, the block keeps its figure 3 while row 0 goes on collecting 4; reset lets
  // the next check reduce the 4.
  EXPECT_TRUE(block.set(false));
  EXPECT_EQ(block.value(0), 3.0);
  EXPECT_EQ(block.current(0), 4.0);
  block.reset();
  EXPECT_TRUE(block.set(false));
  EXPECT_EQ(block.value(0), 4.0);
}

TEST_F(ManLogBlock, DuePeriodWithoutValuesStillClearsTheRows) {
  int64_t period = 10;
  ManLog block("B", STAT_KIND, period, false);
  block.add("sum ", CALC_SUM, SHOW_INT, false, nullptr);
  block.add("kept ", CALC_SUM, SHOW_INT, true, nullptr);
  block.set(3, 0);
  block.set(3, 1);
  PlatformClock::advance(1);
  ASSERT_TRUE(block.set(true));
  block.reset();
  PlatformClock::advance(10);
  // Nothing was fed in this period, so the check has nothing to show, yet row 0 drops to 0 while
  // the noReset row keeps 3.
  EXPECT_FALSE(block.set(false));
  EXPECT_EQ(block.value(0), 0.0);
  EXPECT_EQ(block.current(0), 0.0);
  EXPECT_EQ(block.value(1), 3.0);
}

TEST_F(ManLogBlock, PeriodIsReadAtEveryCheckInItsUnit) {
  struct Case {
    const char* name;
    bool inSecond;
    int64_t notYet;
  };
  for (const Case& c : {Case{"milliseconds", false, 9}, Case{"seconds", true, 9999}}) {
    SCOPED_TRACE(c.name);
    int64_t period = 10;
    ManLog block("B", STAT_KIND, period, c.inSecond);
    block.add("sum ", CALC_SUM, SHOW_INT, false, nullptr);
    reduceAndShow(block);
    block.set(1, 0);
    // In seconds the period of 10 means 10000 ms, so 9999 is one short.
    PlatformClock::advance(c.notYet);
    EXPECT_FALSE(block.set(false));
    PlatformClock::advance(1);
    EXPECT_TRUE(block.set(false));
    block.reset();
    block.set(1, 0);
    // The block rereads this variable, so raising it to 20 takes effect at the next check: 10
    // units on is no longer due.
    period = 20;
    PlatformClock::advance(c.notYet + 1);
    EXPECT_FALSE(block.set(false));
  }
}

TEST_F(ManLogBlock, MaskedBlockIgnoresEverythingEvenWithAllBits) {
  int64_t period = 10;
  for (const mess& kind : {mess{4, 0x20}, STYP_ANY}) {
    // The all-ids kind is tried under mask 0, which lets an all-ids log line through but must
    // still leave this block masked.
    ManTestHooks::setMask(kind.id == MESS_ALL_IDS ? 0 : STAT_MASK);
    ManLog block("B", kind, period, false);
    block.add("sum ", CALC_SUM, SHOW_INT, false, nullptr);
    block.set(5, 0);
    // A masked block ignores fed values: the accumulator stays 0.
    EXPECT_EQ(block.current(0), 0.0);
    EXPECT_FALSE(block.set(true));
    EXPECT_EQ(printed([&] { block.show(); }), "");
  }
}

// A block's rows are made at their first use: one masked since its creation starts from 0
// once the mask passes it, and a row added later leaves the figures of the others.
TEST_F(ManLogBlock, BlockMaskedSinceItsCreationStartsFromZero) {
  int64_t period = 10;
  ManTestHooks::setMask(0);
  const ManLog::Rows rows{{"sum ", CALC_SUM, SHOW_INT, false, nullptr},
                          {"last ", CALC_LAST, SHOW_INT, true, nullptr}};
  ManLog block("B", STAT_KIND, period, false, rows);
  block.set(5, 0);
  block.set(6, 1);
  EXPECT_FALSE(block.set(true));
  ManTestHooks::setMask(STAT_MASK);
  // Rows are made only now: both read 0 despite the values fed under mask 0, and a third row does
  // not exist.
  EXPECT_EQ(block.value(1), 0.0);
  EXPECT_EQ(block.current(0), 0.0);
  EXPECT_THROW(block.value(2), int);
  block.set(3, 0);
  ASSERT_TRUE(block.set(true));
  // No clock advance since creation gives 0 msec; the last row was never fed once unmasked, so it
  // shows 0.
  EXPECT_EQ(printed([&] { block.show(); }),
            "(STAT at 2012.02.22 21:23:28.045) B (within 0 msec)\n\nsum 3\nlast 0\n\n");
  // A row added later keeps row 0's reduced 3 and starts the new row at 0.
  block.add("most ", CALC_MAX, SHOW_INT, false, nullptr);
  EXPECT_EQ(block.value(0), 3.0);
  EXPECT_EQ(block.value(2), 0.0);
}

TEST_F(ManLogBlock, RowPositions) {
  int64_t period = 10;
  ManLog block("B", STAT_KIND, period, false);
  block.add("sum ", CALC_SUM, SHOW_INT, false, nullptr);
  // A position past the rows is ignored, while a negative one throws, and the throw must not leave
  // the log lock held.
  block.set(1, 1);
  EXPECT_THROW(block.set(1, -1), int);
  EXPECT_FALSE(ManTestHooks::logLockHeld());
  EXPECT_THROW(block.value(1), int);
  EXPECT_THROW(block.current(-1), int);
  // Row 0 stays 0: the value for position 1 went nowhere.
  EXPECT_EQ(block.current(0), 0.0);
  // A valid feed takes the log lock once.
  ManTestHooks::resetCounts();
  block.set(2, 0);
  EXPECT_EQ(ManTestHooks::logLockCount(), 1);
}

// Rows alike in their head keep their own modes and tails, whether added one
// at a time or given as a list, which the block outlives.
TEST_F(ManLogBlock, RowsAlikeInTheirHeadKeepTheirOwnModesAndTails) {
  const std::initializer_list<ManLog::RowDefinition> definitions = {
      {"x ", CALC_SUM, SHOW_INT, false, nullptr},  {"x ", CALC_MAX, SHOW_INT, false, nullptr},
      {"x ", CALC_SUM, SHOW_REAL, false, nullptr}, {"x ", CALC_SUM, SHOW_INT, true, nullptr},
      {"x ", CALC_SUM, SHOW_INT, false, " a"},     {"x ", CALC_SUM, SHOW_INT, false, " b"},
  };
  int64_t period = 10;
  for (const bool listed : {false, true}) {
    SCOPED_TRACE(listed ? "listed" : "added");
    std::unique_ptr<ManLog> block;
    if (listed) {
      const auto rows = std::make_unique<ManLog::Rows>(definitions);
      block = std::make_unique<ManLog>(nullptr, STAT_KIND, period, false, *rows);
    } else {
      block = std::make_unique<ManLog>(nullptr, STAT_KIND, period, false);
      for (const ManLog::RowDefinition& row : definitions)
        block->add(row.head, row.calcAs, row.showAs, row.noReset, row.tail);
    }
    for (int row = 0; row < static_cast<int>(definitions.size()); ++row) {
      block->set(5, row);
      block->set(7, row);
    }
    ASSERT_TRUE(block->set(true));
    // Each row got 5 then 7: sums give 12, the max row 7, the real row 12.000, and each tail
    // follows its own row.
    EXPECT_EQ(printed([&] { block->show(); }),
              "(STAT at 2012.02.22 21:23:28.045) x 12\nx 7\nx 12.000\nx 12\nx 12 a\nx 12 b\n\n");
    // After the check row 0 starts over at 0, while noReset row 3 keeps 12 in its accumulator.
    EXPECT_EQ(block->current(0), 0.0);
    EXPECT_EQ(block->current(3), 12.0);
    EXPECT_THROW(block->value(static_cast<int>(definitions.size())), int);
  }
}

class ManLogBlockThreads : public ManLogBlock {};

TEST_F(ManLogBlockThreads, ValuesFedFromManyThreadsAreCountedOnce) {
  int64_t period = 1;
  ManLog block("B", STAT_KIND, period, false);
  block.add("sum ", CALC_SUM, SHOW_INT, false, nullptr);
  constexpr int FEEDERS = 4;
  constexpr int VALUES = 2000;
  std::atomic<int> running{FEEDERS};
  std::vector<std::thread> feeders;
  for (int f = 0; f < FEEDERS; ++f) {
    feeders.emplace_back([&] {
      // Each feed takes the log lock, so the test expects no feed to be lost against the
      // collecting thread.
      for (int i = 0; i < VALUES; ++i) block.set(1.0, 0);
      --running;
    });
  }
  double total = 0;
  // Each successful check adds the reduced figure and resets, so every value lands in one period;
  // the collect after the joins takes what the feeders left since the last one.
  auto collect = [&] {
    if (block.set(true)) {
      total += block.value(0);
      block.reset();
    }
  };
  while (running > 0) collect();
  for (std::thread& feeder : feeders) feeder.join();
  collect();
  EXPECT_EQ(total, FEEDERS * VALUES);
}

}  // namespace
