// The gathering of an archive: the summer-time hours, the file mapping, the splits of
// a range, the continuous mode's trigger, the throttle and the resume after a stop.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "BitVar.hxx"
#include "DynVar.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "ManClock.h"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "ManSummerHour.h"
#include "ManTimeText.h"
#include "MirelowFixture.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "ScopedTimeZone.hxx"
#include "TextVar.hxx"
#include "TimeVar.hxx"
#include "qryGatherEx.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// 2024-10-27 01:00 UTC: clocks go back from 03:00 summer time to 02:00 standard time.
constexpr int64_t AUTUMN = 1729990800;
// 2024-03-31 01:00 UTC: clocks go on from 02:00 to 03:00.
constexpr int64_t SPRING = 1711846800;
constexpr int64_t HOUR = 3600;

TEST(SummerHourTest, TheTwoHoursTheClockShowsTwiceAreFoundOnlyInAutumn) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  struct Case {
    const char* when;
    int64_t seconds;
    bool summer;
    bool lastSummer;
    bool firstWinter;
  };
  const Case cases[] = {
      {"01:59:59 summer", AUTUMN - HOUR - 1, true, false, false},
      {"02:00 summer", AUTUMN - HOUR, true, true, false},
      {"02:59:59 summer", AUTUMN - 1, true, true, false},
      {"02:00 standard", AUTUMN, false, false, true},
      {"02:59:59 standard", AUTUMN + HOUR - 1, false, false, true},
      {"03:00 standard", AUTUMN + HOUR, false, false, false},
      {"spring 01:59:59", SPRING - 1, false, false, false},
      {"spring 03:00", SPRING, true, false, false},
      {"unset", 43200, false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ManSummerHour::isSummer(c.seconds), c.summer) << c.when;
    EXPECT_EQ(ManSummerHour::isStandard(c.seconds), !c.summer) << c.when;
    EXPECT_EQ(ManSummerHour::isLastSummerHour(c.seconds), c.lastSummer) << c.when;
    EXPECT_EQ(ManSummerHour::isFirstWinterHour(c.seconds), c.firstWinter) << c.when;
  }
  // Even in a zone whose summer time covers the epoch.
  ScopedTimeZone south("AEST-10AEDT,M10.1.0,M4.1.0/3");
  // 43200, the case labelled unset above, is expected to read as standard time even in this zone,
  // while one second later reads as summer.
  EXPECT_TRUE(ManSummerHour::isSummer(43201));
  EXPECT_FALSE(ManSummerHour::isSummer(43200));
  EXPECT_TRUE(ManSummerHour::isStandard(43200));
}

// Every test's archive writes its data files to the test directory. arch_LastDpe starts at -1, the
// value the tests expect when no DPE is left to resume.
class CycleTest : public MirelowTest {
 protected:
  void SetUp() override {
    MirelowTest::SetUp();
    write("MirArch1.Settings.arch_DataPath", TextVar(directory.c_str()));
    write("MirArch1.Settings.arch_LastDpe", IntegerVar(-1));
  }
  // Arch1 over `dpes` elements Plant.p<i>, in gathering mode `mode`, with the range
  // (start, end) read.
  ManArchive& archive(int64_t start, int64_t end, int32_t mode = 10, int dpes = 1) {
    // A DPE is declared in the store only if it is not there yet, so a second call in one test
    // does not define it twice. Every DPE goes into the config with the name v<i>.
    std::string store;
    std::string config = "[Arch1]\n";
    for (int i = 0; i < dpes; ++i) {
      DpIdentifier id;
      const std::string name = "Plant.p" + std::to_string(i);
      if (!Platform::store().getId(name.c_str(), id)) store += "element " + name + " FLOAT = 1\n";
      config += "dpe = Plant.p" + std::to_string(i) + "\nname = v" + std::to_string(i) + "\n";
    }
    Platform::store().loadText(store, "dpes");
    // The range and the mode are written before started(), so the archive finds them when it
    // starts; command() then takes the mode, which is checked.
    write("MirArch1.Settings.arch_LastRefStart", TimeVar(start, 0));
    write("MirArch1.Settings.arch_LastRefEnd", TimeVar(end, 0));
    write("MirArch1.State.st_CommandIn", IntegerVar(mode));
    started(config);
    ManArchive& arch = *root->archive("Arch1");
    arch.command();
    EXPECT_EQ(arch.mode(), mode);
    // Requests made while starting are cleared, so ranges() and names() see only the queries of
    // the code under test.
    Platform::clearRequests();
    return arch;
  }
  // Writes the file table as another manager would: two parallel lists of start and end times,
  // given newest file first in these tests.
  static void files(const std::vector<int64_t>& starts, const std::vector<int64_t>& ends) {
    DynVar startList(TIME_VAR);
    for (int64_t start : starts) startList.append(TimeVar(start, 0));
    DynVar endList(TIME_VAR);
    for (int64_t end : ends) endList.append(TimeVar(end, 0));
    Platform::writeAsOtherManager("Arch1.files.startTime", startList);
    Platform::writeAsOtherManager("Arch1.files.endTime", endList);
  }
  // The DPE names of each query, as the query lists them.
  static std::vector<std::string> names() {
    std::vector<std::string> texts;
    for (const DpRequest& request : Platform::requests()) {
      if (request.kind != DpRequestKind::Query) continue;
      const std::string query = request.query.str();
      // The DPE list sits between the first '{' and the following '}'.
      texts.push_back(query.substr(query.find('{') + 1, query.find('}') - query.find('{') - 1));
    }
    return texts;
  }
  // Archived values of Plant.p<i> every 10 s from `start` to `end`, each of its own.
  static void everyTenSeconds(int dpes, int64_t start, int64_t end) {
    std::string store;
    for (int i = 0; i < dpes; ++i) {
      const std::string name = "Plant.p" + std::to_string(i);
      store += "element " + name + " FLOAT = 1\n";
      // Stamps are in milliseconds. Each value is i * 10000 plus the seconds since start, so rows
      // of different DPEs or times never share a value; for example, p1 at start + 20 holds 10020.
      // The end is included, so start to start + 180 gives 19 rows.
      for (int64_t t = start; t <= end; t += 10) {
        store += "history " + name + " " + std::to_string(t * 1000) + " = " + std::to_string(i * 10000 + t - start) +
                 "\n";
      }
    }
    Platform::store().loadText(store, "history");
  }
  // The rows of every data file in the archive's data path.
  std::set<std::string> rowsWritten() const {
    // A set, so a line found twice, in one file or in two, counts once; a row read again is
    // therefore not counted again.
    std::set<std::string> rows;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      if (entry.path().extension() != ".xml") continue;
      std::ifstream file(entry.path());
      for (std::string line; std::getline(file, line);) rows.insert(line);
    }
    return rows;
  }
  void removeDataFiles() const {
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
      if (entry.path().extension() == ".xml") std::filesystem::remove(entry.path());
    }
  }
  // The rows written, each once.
  size_t rowsRead() const {
    size_t rows = 0;
    // Only lines holding "<row " count; other lines of the files are skipped.
    for (const std::string& line : rowsWritten()) rows += contains(line, "<row ") ? 1 : 0;
    return rows;
  }
  // From this minute of a run on: the manager's wall clock off virtual time by
  // `offsetMs`, and the manager held or not.
  struct ClockStep {
    int64_t minute;
    int64_t offsetMs;
    bool held;
  };
  // Passes of the manager's loop every 2 s of virtual time for `minutes`: each follows
  // the wall clock and, unless held, gathers. Before each, a row of Plant.p0 is archived
  // stamped 27 s before the manager's wall clock (within `sql_BehindQuery`), its value
  // the pass number. Then 3 minutes of passes without rows. The rows archived.
  static size_t passesWithRows(ManArchive& arch, const std::vector<ClockStep>& steps, int64_t minutes) {
    constexpr int64_t PASS_MS = 2000;
    constexpr int64_t ROW_DELAY_MS = 27000;
    DpIdentifier id;
    Platform::store().getId("Plant.p0", id);
    const int64_t beganMs = PlatformClock::nowMs();
    // At 2 s a pass, 70 minutes are 2100 passes that each archive one row; the loop then adds 90
    // passes (3 minutes) without rows, so the lag lets the last rows be read.
    const int64_t passes = minutes * 60000 / PASS_MS;
    bool held = false;
    size_t next = 0;
    // s_Exit set by the code under test ends the run early.
    for (int64_t pass = 0; pass < passes + 180000 / PASS_MS && !s_Exit; ++pass) {
      const int64_t elapsedMs = PlatformClock::nowMs() - beganMs;
      // Every step whose minute has been reached in virtual time is applied before this pass, so
      // several can take effect at once.
      for (; next < steps.size() && steps[next].minute * 60000 <= elapsedMs; ++next) {
        stepWallClock(steps[next].offsetMs);
        held = steps[next].held;
      }
      if (pass < passes) {
        // timeLongLong gives the manager's wall clock, which the steps move away from virtual
        // time. The row is therefore stamped as a stepped wall clock would stamp it.
        const int64_t stampMs = timeLongLong() - ROW_DELAY_MS;
        Platform::store().archive(id, FloatVar(static_cast<double>(pass)),
                                  TimeVar::fromMilliSeconds(stampMs));
      }
      // followWallClock comes before gather so that a step is seen on the same pass; a held
      // manager still follows the clock but reads nothing.
      arch.followWallClock();
      if (!held) arch.gather();
      PlatformClock::advance(PASS_MS);
    }
    // One row was archived per pass of the first part, so the pass count is also the row count.
    return static_cast<size_t>(passes);
  }
  static std::vector<std::string> ranges() {
    std::vector<std::string> texts;
    for (const DpRequest& request : Platform::requests()) {
      if (request.kind != DpRequestKind::Query) continue;
      const std::string query = request.query.str();
      // Everything from TIMERANGE to the end of the query is kept; the tests compare whole
      // TIMERANGE texts.
      texts.push_back(query.substr(query.find("TIMERANGE")));
    }
    return texts;
  }
};

TEST_F(CycleTest, FilesAreMappedFromTheOneHoldingTheStart) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  constexpr int64_t B = 1705000000;
  // Three files of 100 s each, newest at index 0: [B+300, B+399], [B+200, B+299], [B+100, B+199].
  files({B + 300, B + 200, B + 100}, {B + 399, B + 299, B + 199});
  struct Case {
    int64_t start;
    int64_t end;
    int32_t newest;
    int32_t count;
  };
  // span.newest is the index of the newest file used and span.count is how many files run back
  // from it. For B+150 to B+250 the start lies in index 2 and the end in index 1, yet index 0 is
  // included because it is the first file to start at or after the end.
  const Case cases[] = {
      {B + 350, B + 360, 0, 1},
      {B + 150, B + 250, 0, 3},  // up to the file that starts at or after the end
      {B + 50, B + 120, 1, 2},   // before the oldest file: from the oldest
      {B + 350, B + 50, 2, -1},  // nothing in between
  };
  // The range given here only starts the archive; each case writes its own range, and
  // dpeGetRefs(true) reads it back in.
  ManArchive& arch = archive(B, B + 1);
  for (const Case& c : cases) {
    write("MirArch1.Settings.arch_LastRefStart", TimeVar(c.start, 0));
    write("MirArch1.Settings.arch_LastRefEnd", TimeVar(c.end, 0));
    ASSERT_TRUE(arch.dpeGetRefs(true));
    // A start after its end can map no file: mapFiles is expected to throw qryGatherEx with code
    // 10216, naming both ends in local time.
    if (c.count < 1) {
      try {
        arch.mapFiles();
        ADD_FAILURE() << "mapped";
      } catch (const qryGatherEx& ex) {
        EXPECT_EQ(ex.code(), 10216);
        EXPECT_STREQ(ex.mess(),
                     "Wrong archive file mapping for the timerange: 2024.01.11 20:12:30 - 2024.01.11 20:07:30");
      }
      continue;
    }
    const ManArchive::FileSpan span = arch.mapFiles();
    EXPECT_EQ(span.newest, c.newest) << c.start - B;
    EXPECT_EQ(span.count, c.count) << c.start - B;
  }
}

TEST_F(CycleTest, TheEndsOfARangeLeaveTheHoursTheClockShowsTwice) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  const int64_t halfPast2Summer = AUTUMN - HOUR / 2;
  const int64_t halfPast2Standard = AUTUMN + HOUR / 2;
  const int64_t at159Summer = AUTUMN - HOUR - 1;
  const int64_t at3Standard = AUTUMN + HOUR;
  struct Case {
    int32_t mode;
    int64_t start;
    int64_t end;
    int64_t startAfter;
    int64_t endAfter;
  };
  // In mode 10 a start inside either copy of the repeated hour moves back to 01:59:59 summer time,
  // and an end inside it moves on to 03:00 standard time, so both copies are covered. In mode 20 a
  // start in the summer copy moves back exactly one hour (02:30 to 01:30 summer), while a start in
  // the standard copy moves to 01:59:59 summer.
  const Case cases[] = {
      {10, halfPast2Summer, AUTUMN + 5 * HOUR, at159Summer, AUTUMN + 5 * HOUR},
      {10, halfPast2Standard, AUTUMN + 5 * HOUR, at159Summer, AUTUMN + 5 * HOUR},
      {10, AUTUMN - 5 * HOUR, halfPast2Summer, AUTUMN - 5 * HOUR, at3Standard},
      {10, AUTUMN - 5 * HOUR, halfPast2Standard, AUTUMN - 5 * HOUR, at3Standard},
      {20, halfPast2Summer, AUTUMN + 5 * HOUR, halfPast2Summer - HOUR, AUTUMN + 5 * HOUR},
      {20, halfPast2Standard, halfPast2Standard + 60, at159Summer, halfPast2Standard + 60},
  };
  for (const Case& c : cases) {
    ManArchive& arch = archive(c.start, c.end, c.mode);
    arch.adjustForSummerTime();
    EXPECT_EQ(arch.lastRefStart(), c.startAfter) << c.mode << " " << c.start - AUTUMN;
    EXPECT_EQ(arch.lastRefEnd(), c.endAfter) << c.mode << " " << c.end - AUTUMN;
  }
}

TEST_F(CycleTest, ARangeIntoStandardTimeIsReadAsTwoThatCoverTheRepeatedHour) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  struct Case {
    bool byTime;
    const char* label;
  };
  const Case cases[] = {{true, "::splitByTime"}, {false, "::splitByFile"}};
  for (const Case& c : cases) {
    write("MirArch1.Settings.sql_AlwaysUsePeriod", BitVar(c.byTime));
    write("MirArch1.Settings.sql_Period", IntegerVar(86400));
    // 01:30 summer time to 04:00 standard time.
    ManArchive& arch = archive(AUTUMN - 90 * 60, AUTUMN + 2 * HOUR);
    // Written before deliver() so that the log carries the DST-jump line checked below.
    write("Mir.Settings.man_ShowStatistics", TextVar("4"));
    deliver();
    arch.gather();
    // 01:30 summer to 04:00 standard is read as two ranges: up to 02:59:59.999 summer, then from
    // 02:00 standard. The second local text starts at 02:00 again because that hour repeats. Both
    // ways of splitting give the same pair.
    EXPECT_EQ(ranges(), (std::vector<std::string>{
                            "TIMERANGE(\"2024.10.27 01:30:00.000\",\"2024.10.27 02:59:59.999\",1,0)",
                            "TIMERANGE(\"2024.10.27 02:00:00.000\",\"2024.10.27 04:00:00.999\",1,0)"}))
        << c.label;
    EXPECT_TRUE(contains(takeLog(), std::string(") Arch1") + c.label +
                                        " DST jump for the timerange: 2024.10.27 01:30:00.000 - "
                                        "2024.10.27 04:00:00.999\n"))
        << c.label;
    // After a complete read, the next start is one second past the end read: AUTUMN + 2 h + 1.
    EXPECT_EQ(arch.lastRefStart(), AUTUMN + 2 * HOUR + 1);
    EXPECT_EQ(arch.state(), 1090);
  }
}

TEST_F(CycleTest, StepsOfNoLengthStillPassTheRepeatedHours) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  // With sql_Period 0 each step has no length.
  write("MirArch1.Settings.sql_Period", IntegerVar(0));
  ManArchive& arch = archive(AUTUMN - 2, AUTUMN + 2);
  arch.splitByTime(0, 999);
  // The two seconds before and after the change still come out as two ranges, one on each side:
  // 02:59:58 summer and 02:00:02 standard.
  EXPECT_EQ(ranges(), (std::vector<std::string>{
                          "TIMERANGE(\"2024.10.27 02:59:58.000\",\"2024.10.27 02:59:59.999\",1,0)",
                          "TIMERANGE(\"2024.10.27 02:00:00.000\",\"2024.10.27 02:00:02.999\",1,0)"}));
}

TEST_F(CycleTest, ARangeOverTwoFilesOfAThousandValuesAsksFor50DpesPerQuery) {
  // 120 DPEs over a range that maps to two files.
  ManArchive& arch = archive(1705250000, 1705305600, 10, 120);
  write("MirArch1.Settings.sql_MaxDpeNumber", IntegerVar(100));
  deliver();
  ASSERT_EQ(arch.mapFiles().count, 2);
  arch.runCycle(0, 999);
  // With sql_MaxDpeNumber 100 and two files mapped, 50 DPEs per query are expected; 120 DPEs then
  // need ceil(120 / 50) = 3 queries of 50, 50 and 20.
  EXPECT_EQ(arch.perQuery(), 50);
  EXPECT_EQ(ranges().size(), 3u) << "120 DPEs in slices of 50";
}

TEST_F(CycleTest, TheContinuousModeReadsUpToNowLessItsLagOncePerPeriod) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  struct Case {
    int64_t now;
    int64_t start;
    bool reads;
  };
  // In mode 20 a read happens once the start lies at least 90 s before now, 30 s of lag plus a 60
  // s period: 90 s reads and 89 s does not. While now is inside either copy of the repeated 02:00
  // hour, nothing is read; at 03:00 standard plus 30 s the read happens.
  const Case cases[] = {
      {1705309200, 1705309200 - 30 - 60, true},
      {1705309200, 1705309200 - 30 - 59, false},
      {AUTUMN - HOUR / 2 + 30, AUTUMN - 3 * HOUR, false},  // 02:30 summer time
      {AUTUMN + HOUR / 2 + 30, AUTUMN - 3 * HOUR, false},  // 02:30 standard time
      {AUTUMN + HOUR + 30, AUTUMN - 3 * HOUR, true},
  };
  for (const Case& c : cases) {
    PlatformClock::useVirtual(c.now * 1000);
    // One file starting 1000 s before the range gives the mapping a file to read from.
    files({c.start - 1000}, {0});
    ManArchive& arch = archive(c.start, c.start, 20);
    arch.gather();
    EXPECT_EQ(!ranges().empty(), c.reads) << c.now - c.start;
    if (c.reads) {
      // After a completed continuous read, no DPE is left to resume.
      EXPECT_EQ(intValue("MirArch1.Settings.arch_LastDpe"), -1);
      EXPECT_GE(arch.lastRefStart(), c.now - 30 + 1) << "the range ended 30 s before it was read";
      EXPECT_LT(arch.lastRefStart(), c.now) << "the range ended 30 s before it was read";
    }
  }
}

// Rows stamped on a wall clock set back carry times the continuous mode has passed.
TEST_F(CycleTest, TheContinuousModeReadsAgainTheTimeAWallClockSetBackShowsAgain) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  constexpr int64_t HOUR_MS = HOUR * 1000;
  // Each run lasts until the wall clock has passed the latest time it showed before.
  struct Case {
    const char* name;
    std::vector<ClockStep> steps;
    int64_t minutes;
    size_t warnings;
  };
  // Each step back, as measured against the latest time shown before, logs one warning. In "small
  // steps" the clock goes back 5 s, returns, then goes back 11 s and 9 s more: three warnings. A
  // step of 0.5 s stays within the lag and logs none, and a step back and on while held still logs
  // one.
  const Case cases[] = {
      {"set back 1 h", {{5, -HOUR_MS, false}}, 70, 1},
      {"forward 1 h, back after 20 min", {{5, HOUR_MS, false}, {25, 0, false}}, 90, 1},
      {"small steps", {{10, -5000, false}, {20, 0, false}, {30, -11000, false}, {40, -20000, false}}, 45, 3},
      {"back by less than a second: within the lag", {{10, -500, false}}, 20, 0},
      {"held over a step back and on",
       {{10, 0, true}, {12, -HOUR_MS, true}, {32, 0, true}, {40, 0, false}},
       45,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a wall clock that is not shifted.
    stepWallClock(0);
    // Past the rows of the cases before.
    PlatformClock::advance(5 * HOUR_MS);
    write("MirArch1.Settings.sql_Period", IntegerVar(60));
    const int64_t now = PlatformClock::nowMs() / 1000;
    files({now - 4 * HOUR}, {0});
    // Given a start long before, so that it does not bound the steps back.
    ManArchive& arch = archive(now - 3 * HOUR, now - 3 * HOUR, 20);
    // Data files of earlier cases are removed, so rowsRead counts only this run's rows.
    removeDataFiles();
    // Emptied so that the warnings counted below are this run's alone.
    takeLog();
    const size_t archived = passesWithRows(arch, c.steps, c.minutes);
    EXPECT_FALSE(s_Exit);
    // Every row archived must reach the files, including rows stamped with times the continuous
    // mode had already passed before the step back.
    EXPECT_EQ(rowsRead(), archived) << "rows lost: " << archived - rowsRead();
    const std::string log = takeLog();
    size_t warnings = 0;
    // Each hit is counted, and the next search starts one character after it.
    for (size_t at = log.find(" wall clock went back by "); at != std::string::npos;
         at = log.find(" wall clock went back by ", at + 1)) {
      ++warnings;
    }
    EXPECT_EQ(warnings, c.warnings) << log.substr(0, 2000);
  }
}

// The manager's wall clock for a held run: an hour behind the platform's virtual time
// in the run's second minute; the run ends with its third.
std::atomic<int64_t> g_heldRunStartMs{0};

// Virtual time during minute 0, an hour behind during minute 1, then virtual time again; from
// minute 3 on it sets s_Exit, which ends the run below.
int64_t heldRunClock() {
  const int64_t now = PlatformClock::nowMs();
  const int64_t elapsed = now - g_heldRunStartMs;
  if (elapsed >= 3 * 60000) s_Exit = true;
  return elapsed >= 60000 && elapsed < 2 * 60000 ? now - HOUR * 1000 : now;
}

TEST_F(CycleTest, AWallClockSetBackMovesTheStartNoEarlierThanTheStartGiven) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  // A start 90 s back, so the first continuous read has a range to take.
  const int64_t given = PlatformClock::nowMs() / 1000 - 90;
  files({given - 4 * HOUR}, {0});
  ManArchive& arch = archive(given, given, 20);
  arch.followWallClock();
  arch.gather();
  // The first pass reads more than 60 s past the start given.
  ASSERT_GT(arch.lastRefStart(), given + 60);
  // The wall clock is set back an hour and one second of virtual time passes.
  stepWallClock(-HOUR * 1000);
  PlatformClock::advance(1000);
  takeLog();
  arch.followWallClock();
  arch.gather();
  const std::string log = takeLog();
  // An hour back from the last start would fall before the start given at setup, so the next start
  // stops at given; the setting, the archive and the log all show it.
  EXPECT_EQ(arch.lastRefStart(), given);
  EXPECT_EQ(timeSeconds("MirArch1.Settings.arch_LastRefStart"), given);
  EXPECT_TRUE(contains(log, ") Arch1 wall clock went back by 01:00:00.000: the next range starts at " +
                                std::string(ManTimeText::seconds(given).str()) + "\n"))
      << log;
}

// A step back and on again while held: no range is read in between, but the rows
// stamped meanwhile carry times before the start.
TEST_F(CycleTest, TheManagersLoopFollowsTheWallClockWhileHeld) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  const int64_t now = PlatformClock::nowMs() / 1000;
  files({now - 4 * HOUR}, {0});
  // A start 3 h back, so that it does not bound the later step back.
  ManArchive& arch = archive(now - 3 * HOUR, now - 3 * HOUR, 20);
  arch.gather();
  const int64_t start = arch.lastRefStart();
  // Command 100 holds the manager: s_Hold is set.
  commandManager(*root, 100);
  ASSERT_TRUE(s_Hold);

  g_heldRunStartMs = PlatformClock::nowMs();
  // root->gather runs the manager's loop on heldRunClock until that clock sets s_Exit; the archive
  // is held and reads no range meanwhile.
  ManClock::bind(&heldRunClock);
  root->gather();
  // The tests' steppable wall clock is bound again before the archive gathers after the hold.
  bindSteppedWallClock();
  s_Exit = false;
  s_Hold = false;
  takeLog();
  Platform::clearRequests();
  PlatformClock::advance(60000);
  arch.gather();
  const std::string log = takeLog();
  // The step as measured: the steady clock of a bound source leaves out the moment
  // between the source's last reading before the step and its first after.
  EXPECT_TRUE(contains(log, ") Arch1 wall clock went back by ")) << log;
  // The step back is expected to move the next start an hour before the start read earlier, and
  // the first range to begin there.
  EXPECT_TRUE(contains(
      log, ": the next range starts at " + std::string(ManTimeText::seconds(start - HOUR).str()) + "\n"))
      << log;
  ASSERT_FALSE(ranges().empty());
  // The first 35 characters are TIMERANGE(", the 23-character local start with milliseconds, and
  // the closing quote.
  EXPECT_EQ(ranges().front().substr(0, 35),
            "TIMERANGE(\"" + std::string(ManTimeText::withMs(start - HOUR, 0).str()) + "\"");
}

TEST_F(CycleTest, ANegativePeriodIsRefusedAndTheRangeIsReadWithThePeriodBefore) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  const int64_t now = PlatformClock::nowMs() / 1000;
  struct Case {
    const char* name;
    int32_t mode;
    bool atStart;  // else while running with 60
    int32_t kept;
  };
  // Refused while running, the period of 60 stays and the refusal is logged. Refused at start, the
  // period stays 0 and is not logged again. Every case then reads the 27 rows from now - 300 to
  // now - 40, one every 10 s.
  const Case cases[] = {
      {"continuous, while running", 20, false, 60},
      {"continuous, at start", 20, true, 0},
      {"split by time, while running", 10, false, 60},
      {"split by time, at start", 10, true, 0},
  };
  everyTenSeconds(1, now - 300, now - 40);
  files({now - 1000}, {0});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("MirArch1.Settings.sql_AlwaysUsePeriod", BitVar(true));
    write("MirArch1.Settings.sql_Period", IntegerVar(c.atStart ? -60 : 60));
    // Mode 20 starts with a range of no length at now - 300; mode 10 reads now - 300 to now - 40.
    ManArchive& arch = archive(now - 300, c.mode == 20 ? now - 300 : now - 40, c.mode);
    removeDataFiles();
    // Written again after start, so every case meets a negative value either while running or as a
    // repeat of the one refused at start.
    write("MirArch1.Settings.sql_Period", IntegerVar(-60));
    deliver();
    EXPECT_EQ(arch.sqlPeriod(), c.kept);
    // Refused at start, the value was told then: the same value again is not.
    const std::string told = ") Arch1 Settings.sql_Period: -60 is negative and is refused; it stays ";
    const std::string log = takeLog();
    if (c.atStart) {
      EXPECT_FALSE(contains(log, told)) << log;
    } else {
      EXPECT_TRUE(contains(log, told + std::to_string(c.kept) + "\n")) << log;
    }
    // Five passes 100 ms apart must not throw and must read the whole range with the period kept.
    for (int pass = 0; pass < 5; ++pass) {
      ASSERT_NO_THROW(arch.gather()) << pass;
      PlatformClock::advance(100);
    }
    EXPECT_EQ(rowsRead(), 27u);
    EXPECT_GT(arch.lastRefStart(), now - 40);
  }
}

TEST_F(CycleTest, QueriesWaitWhileAFileSwitchOrABackupGoesOn) {
  ManRoot& manager = MirelowTest::started("[Arch1]\ndpe = Plant.temp\nname = temp\n");
  struct Step {
    const char* what;
    const char* element;
    int32_t value;
    int64_t advanceMs;
    bool behind;
  };
  // A file switch keeps the manager behind for 30 s from when it was first seen: it is seen at 0
  // s, reported over at 10 s, and still behind at 29 s, but no longer at 30 s. A backup keeps it
  // behind until 30 s after its last status report, which is at 30 s, so behind at 59 s and not at
  // 60 s.
  const Step steps[] = {
      {"nothing", nullptr, 0, 0, false},
      {"switch seen", "Arch1.action.fileSwitch.progress", 50, 0, true},
      {"switch goes on", nullptr, 0, 10000, true},
      {"switch over", "Arch1.action.fileSwitch.progress", 0, 19000, true},
      {"30 s after it was seen", nullptr, 0, 1000, false},
      {"backup", "_DataManager.Backup.Status", 1, 0, true},
      {"backup over", "_DataManager.Backup.Status", 0, 29000, true},
      {"30 s after the last report", nullptr, 0, 1000, false},
  };
  for (const Step& step : steps) {
    if (step.element != nullptr) write(step.element, IntegerVar(step.value));
    deliver();
    PlatformClock::advance(step.advanceMs);
    EXPECT_EQ(manager.isBehind(), step.behind) << step.what;
  }
}

TEST_F(CycleTest, TheThrottleKeepsItsTimeWhenTheClockIsSetBack) {
  ManRoot& manager = MirelowTest::started("[Arch1]\ndpe = Plant.temp\nname = temp\n");
  write("_DataManager.Backup.Status", IntegerVar(1));
  deliver();
  EXPECT_TRUE(manager.isBehind());
  write("_DataManager.Backup.Status", IntegerVar(0));
  deliver();
  // After the backup's last report the wall clock goes back an hour, yet 30 s of virtual time
  // still end the wait, so the throttle is timed on a clock the wall-clock step does not move.
  stepWallClock(-3600000);
  PlatformClock::advance(30000);
  EXPECT_FALSE(manager.isBehind()) << "30 s after the last report";
}

TEST_F(CycleTest, AStoppedRangeResumesAtItsNextDpe) {
  write("MirArch1.Settings.sql_MaxDpeNumber", IntegerVar(1));
  ManArchive& arch = archive(1705302000, 1705305600, 10, 3);
  // With one DPE per query, the first query is answered and the second is left silent, which is
  // expected to time out and set s_Exit.
  Platform::script(DpRequestKind::Query, DpReaction::deliver());
  Platform::script(DpRequestKind::Query, DpReaction::silence());
  arch.runCycle(0, 999);
  ASSERT_TRUE(s_Exit) << "the second query timed out";
  // 1 is the DPE whose query was not answered, Plant.p1.
  EXPECT_EQ(intValue("MirArch1.Settings.arch_LastDpe"), 1);
  s_Exit = false;

  started("[Arch1]\ndpe = Plant.p0\nname = v0\ndpe = Plant.p1\nname = v1\ndpe = Plant.p2\nname = v2\n");
  ManArchive& again = *root->archive("Arch1");
  // A new manager started on the same settings rereads the range and resume point.
  ASSERT_TRUE(again.dpeGetRefs(true));
  again.runCycle(0, 999);
  // Only the DPEs not yet read are queried, and afterwards nothing is left to resume.
  EXPECT_EQ(names(), (std::vector<std::string>{"Plant.p1", "Plant.p2"}));
  EXPECT_EQ(again.resumeIndex(), -1);
}

TEST_F(CycleTest, ARangeHeldBetweenOrInsideItsPiecesIsReadToItsEndOnALaterPass) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  constexpr int64_t S = 1705302000;  // 08:00 standard time
  const std::string byTime = "TIMERANGE(\"2024.01.15 08:30:01.000\",\"2024.01.15 09:00:00.999\",1,0)";
  const std::string byFile = "TIMERANGE(\"2024.01.15 08:30:00.000\",\"2024.01.15 09:00:00.999\",1,0)";
  const std::string firstByTime = "TIMERANGE(\"2024.01.15 08:00:00.000\",\"2024.01.15 08:30:00.999\",1,0)";
  const std::string firstByFile = "TIMERANGE(\"2024.01.15 08:00:00.000\",\"2024.01.15 08:29:59.999\",1,0)";
  const std::vector<std::string> both = {"Plant.p0", "Plant.p1", "Plant.p0", "Plant.p1"};
  struct Case {
    bool alwaysUsePeriod;
    bool offline;  // else held
    int dpes;      // one query per DPE: the hold or the off-line report comes with the first
    std::vector<std::string> names;
    std::vector<std::string> ranges;
  };
  // Split by time with a period of 1800 s, the second piece starts one second after the first ends
  // (08:30:01). Split by file, it starts at 08:30:00, where the newest file begins, because the
  // older file ends at S + 1799.
  const Case cases[] = {
      {true, false, 1, {"Plant.p0", "Plant.p0"}, {firstByTime, byTime}},
      {true, false, 2, both, {firstByTime, firstByTime, byTime, byTime}},
      {true, true, 2, both, {firstByTime, firstByTime, byTime, byTime}},
      {false, false, 1, {"Plant.p0", "Plant.p0"}, {firstByFile, byFile}},
      {false, false, 2, both, {firstByFile, firstByFile, byFile, byFile}},
      {false, true, 2, both, {firstByFile, firstByFile, byFile, byFile}},
  };
  for (const Case& c : cases) {
    const std::string label = std::string(c.alwaysUsePeriod ? "by time, " : "by file, ") +
                              (c.offline ? "off-line, " : "held, ") + std::to_string(c.dpes);
    // The hold, the command and the archive state are reset for each case.
    s_Hold = false;
    write("Mir.State.st_CommandIn", IntegerVar(0));
    write("Arch1.state", IntegerVar(1));
    write("MirArch1.Settings.sql_AlwaysUsePeriod", BitVar(c.alwaysUsePeriod));
    write("MirArch1.Settings.sql_Period", IntegerVar(1800));
    write("MirArch1.Settings.sql_MaxDpeNumber", IntegerVar(1));
    files({S + 1800, S - 1000}, {0, S + 1799});
    ManArchive& arch = archive(S, S + 3600, 10, c.dpes);
    // Arrives while the first query is waited for.
    if (c.offline) {
      write("Arch1.state", IntegerVar(0));
    } else {
      write("Mir.State.st_CommandIn", IntegerVar(100));
    }
    arch.gather();
    ASSERT_EQ(s_Hold, !c.offline) << label;
    // The stored end stays S + 3600 after the interruption.
    EXPECT_EQ(timeSeconds("MirArch1.Settings.arch_LastRefEnd"), S + 3600) << label;

    // Gathering again from what the settings say, as after a restart.
    s_Hold = false;
    write("Arch1.state", IntegerVar(1));
    deliver();
    // dpeGetRefs(true) rereads the range from the settings, as after a restart.
    ASSERT_TRUE(arch.dpeGetRefs(true)) << label;
    arch.gather();
    // Requests are not cleared between the two passes, so both are listed together: each DPE is
    // queried once for each piece, none twice, and the read ends at S + 3601.
    EXPECT_EQ(names(), c.names) << label;
    EXPECT_EQ(ranges(), c.ranges) << label;
    EXPECT_EQ(arch.lastRefStart(), S + 3601) << label;
  }
}

TEST_F(CycleTest, AFaultInsideARangeLeavesItsEndAsItWasRead) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  constexpr int64_t S = 1705302000;
  for (const bool byTime : {true, false}) {
    write("MirArch1.Settings.sql_AlwaysUsePeriod", BitVar(byTime));
    write("MirArch1.Settings.sql_Period", IntegerVar(60));
    write("Arch1.size.maxValuesGet", IntegerVar(1000));
    // The range S to S + 180 in 60 s pieces, over two files that split it at S + 90.
    files({S + 90, S - 1000}, {0, S + 89});
    ManArchive& arch = archive(S, S + 180);
    // The first piece's cycle fails.
    write("Arch1.size.maxValuesGet", IntegerVar(0));
    deliver();
    EXPECT_THROW(arch.gather(), qryGatherEx) << byTime;
    // Both the stored end and the archive's end still read S + 180, so the fault does not cut the
    // range short.
    EXPECT_EQ(timeSeconds("MirArch1.Settings.arch_LastRefEnd"), S + 180) << byTime;
    EXPECT_EQ(arch.lastRefEnd(), S + 180) << byTime;
  }
}

TEST_F(CycleTest, ARejectedTableLosesNoRowOfTheEarlierPiecesWithANegativeFileSize) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  constexpr int64_t S = 1705302000;
  // A negative tcp_FileSize, with 60 s pieces over S to S + 180.
  write("Mir.Settings.tcp_FileSize", IntegerVar(-1));
  write("MirArch1.Settings.sql_AlwaysUsePeriod", BitVar(true));
  write("MirArch1.Settings.sql_Period", IntegerVar(60));
  everyTenSeconds(1, S, S + 180);
  ManArchive& arch = archive(S, S + 180);
  Platform::script(DpRequestKind::Query, DpReaction::deliver());
  Platform::script(DpRequestKind::Query, DpReaction::deliver());
  // The third query answers with a row of another DPE; that piece is rejected and read again, so
  // four queries are made in all. All 19 rows still reach the files, and the rows of the first two
  // pieces are kept.
  Platform::script(DpRequestKind::Query, rowOfAnotherDpe());
  arch.gather();
  EXPECT_EQ(ranges().size(), 4u) << "the rejected third piece is read again";
  EXPECT_EQ(rowsWritten().size(), 19u);
  EXPECT_EQ(arch.lastRefStart(), S + 181);
}

// Manager command 10 reads every archive's references again, also while a piece is read.
TEST_F(CycleTest, ARangeReadWhileTheManagerRereadsItsSettingsLosesNoRow) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  constexpr int64_t S = 1705302000;
  write("MirArch1.Settings.sql_AlwaysUsePeriod", BitVar(true));
  write("MirArch1.Settings.sql_Period", IntegerVar(60));
  write("MirArch1.Settings.sql_MaxDpeNumber", IntegerVar(1));
  // Two DPEs with 19 rows each, one DPE per query.
  everyTenSeconds(2, S, S + 180);
  ManArchive& arch = archive(S, S + 180, 10, 2);
  removeDataFiles();
  // Arrives while the first query is waited for.
  write("Mir.State.st_CommandIn", IntegerVar(10));
  arch.gather();
  ASSERT_EQ(root->lastCommand(), 10);
  // Command 10 arrives during the first query and the references are read again, yet 2 × 19 = 38
  // rows arrive and the range completes at S + 181.
  EXPECT_EQ(rowsWritten().size(), 38u);
  EXPECT_EQ(arch.lastRefStart(), S + 181);
}

// Killed, the manager leaves only what the elements hold at that moment.
TEST_F(CycleTest, AManagerKilledInsideARangeReadsTheRestOfItAfterTheRestart) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  constexpr int64_t S = 1705302000;
  everyTenSeconds(1, S, S + 180);
  struct Case {
    bool byTime;
    int64_t secondPiece;  // its start
  };
  for (const Case& c : {Case{true, S + 61}, Case{false, S + 60}}) {
    SCOPED_TRACE(c.byTime ? "by time" : "by file");
    s_Exit = false;
    write("MirArch1.Settings.sql_AlwaysUsePeriod", BitVar(c.byTime));
    write("MirArch1.Settings.sql_Period", IntegerVar(60));
    files({S + 120, S + 60, S - 1000}, {0, S + 119, S + 59});
    ManArchive& arch = archive(S, S + 180);
    removeDataFiles();
    struct Stored {
      int64_t start = 0;
      int64_t end = 0;
      int32_t resumeIndex = 0;
    } stored;
    // The second query's answer copies what the settings hold at that moment and sets s_Exit, as a
    // kill would leave them. Split by time the second piece starts at S + 61; split by file it
    // starts at S + 60, where the middle file begins.
    Platform::script(DpRequestKind::Query, DpReaction::deliver());
    // The kill comes while the second piece is queried: no row of it is written.
    Platform::script(DpRequestKind::Query,
                     DpReaction::answer([this, &stored](const DpRequest&, DpMsgAnswer&) {
                       stored.start = timeSeconds("MirArch1.Settings.arch_LastRefStart");
                       stored.end = timeSeconds("MirArch1.Settings.arch_LastRefEnd");
                       stored.resumeIndex = intValue("MirArch1.Settings.arch_LastDpe");
                       s_Exit = true;
                     }));
    arch.gather();
    ASSERT_EQ(stored.start, c.secondPiece);
    s_Exit = false;

    // The copied settings are written back and a new manager starts from them. It must read the
    // rest, so all 19 rows are written and the read ends at S + 181.
    write("MirArch1.Settings.arch_LastRefStart", TimeVar(stored.start, 0));
    write("MirArch1.Settings.arch_LastRefEnd", TimeVar(stored.end, 0));
    write("MirArch1.Settings.arch_LastDpe", IntegerVar(stored.resumeIndex));
    started("[Arch1]\ndpe = Plant.p0\nname = v0\n");
    ManArchive& again = *root->archive("Arch1");
    again.command();
    again.gather();
    EXPECT_EQ(rowsWritten().size(), 19u);
    EXPECT_EQ(again.lastRefStart(), S + 181);
  }
}

TEST_F(CycleTest, AHeldPieceIsResumedWhereItIsCutAsBeforeElseReadAgainFromItsFirstDpe) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  constexpr int64_t S = 1705302000;
  const char* const config = "[Arch1]\ndpe = Plant.p0\nname = v0\ndpe = Plant.p1\nname = v1\n";
  everyTenSeconds(2, S, S + 180);
  struct Case {
    const char* name;
    int32_t period;  // sql_Period once held
    bool alwaysUsePeriod;
    bool restart;
    std::vector<std::string> names;  // queried after the hold
  };
  // Without a restart and with the same 60 s cut, the held piece resumes at Plant.p1 and two more
  // pieces follow. A longer period, a split by file, or a restart reads from Plant.p0 again.
  // Either way all 38 rows end up written, rows read again counting once.
  const Case cases[] = {
      {"same cut", 60, true, false, {"Plant.p1", "Plant.p0", "Plant.p1", "Plant.p0", "Plant.p1"}},
      {"longer period", 3600, true, false, {"Plant.p0", "Plant.p1"}},
      {"by file", 60, false, false, {"Plant.p0", "Plant.p1"}},
      {"restart, same cut", 60, true, true, {"Plant.p0", "Plant.p1", "Plant.p0", "Plant.p1", "Plant.p0", "Plant.p1"}},
      {"restart, longer period", 3600, true, true, {"Plant.p0", "Plant.p1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_Hold = false;
    write("MirArch1.Settings.sql_AlwaysUsePeriod", BitVar(true));
    write("MirArch1.Settings.sql_Period", IntegerVar(60));
    write("MirArch1.Settings.sql_MaxDpeNumber", IntegerVar(1));
    ManArchive* arch = &archive(S, S + 180, 10, 2);
    removeDataFiles();
    // Arrives while the first query is waited for.
    write("Mir.State.st_CommandIn", IntegerVar(100));
    arch->gather();
    ASSERT_TRUE(s_Hold);
    // 1: Plant.p0 of the first piece was read before the hold took effect.
    ASSERT_EQ(intValue("MirArch1.Settings.arch_LastDpe"), 1);

    write("Mir.State.st_CommandIn", IntegerVar(0));
    write("MirArch1.Settings.sql_Period", IntegerVar(c.period));
    write("MirArch1.Settings.sql_AlwaysUsePeriod", BitVar(c.alwaysUsePeriod));
    s_Hold = false;
    if (c.restart) {
      started(config);
      arch = root->archive("Arch1");
      arch->command();
    }
    deliver();
    // Cleared so that names() lists only the queries made after the hold.
    Platform::clearRequests();
    arch->gather();
    EXPECT_EQ(names(), c.names);
    EXPECT_EQ(rowsWritten().size(), 38u);
    EXPECT_EQ(arch->lastRefStart(), S + 181);
    EXPECT_EQ(arch->resumeIndex(), -1);
  }
}

TEST_F(CycleTest, AHeldPieceWhoseRangeTheOperatorMovedIsReadWithinTheNewRange) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  constexpr int64_t S = 1705302000;  // 08:00 standard time
  everyTenSeconds(2, S - 60, S + 180);
  struct Case {
    const char* name;
    int64_t start;  // the operator's new range
    int64_t end;
    std::vector<std::string> ranges;  // queried after the hold
    size_t rows;                      // every row of the new range, and the held piece's first DPE
  };
  const std::string earlier = "TIMERANGE(\"2024.01.15 07:59:00.000\",\"2024.01.15 08:00:00.999\",1,0)";
  const std::string later = "TIMERANGE(\"2024.01.15 08:00:01.000\",\"2024.01.15 08:01:00.999\",1,0)";
  const std::string shorter = "TIMERANGE(\"2024.01.15 08:00:00.000\",\"2024.01.15 08:00:30.999\",1,0)";
  // An earlier start is read as two 60 s pieces per DPE, 07:59 to 08:01, giving 2 × 13 = 26 rows.
  // An end inside the held piece leaves one query up to 08:00:30: 4 rows of Plant.p1, plus the 7
  // rows Plant.p0 had from the held piece.
  const Case cases[] = {
      {"earlier start", S - 60, S + 60, {earlier, earlier, later, later}, 26},
      {"end inside the piece", S, S + 30, {shorter}, 7 + 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s_Hold = false;
    write("Mir.State.st_CommandIn", IntegerVar(0));
    write("MirArch1.Settings.sql_AlwaysUsePeriod", BitVar(true));
    write("MirArch1.Settings.sql_Period", IntegerVar(60));
    write("MirArch1.Settings.sql_MaxDpeNumber", IntegerVar(1));
    ManArchive& arch = archive(S, S + 180, 10, 2);
    removeDataFiles();
    // Arrives while the first query is waited for.
    write("Mir.State.st_CommandIn", IntegerVar(100));
    arch.gather();
    ASSERT_TRUE(s_Hold);
    ASSERT_EQ(arch.resumeIndex(), 1);

    write("MirArch1.Settings.arch_LastRefStart", TimeVar(c.start, 0));
    write("MirArch1.Settings.arch_LastRefEnd", TimeVar(c.end, 0));
    // After the new range is written, archive commands 100 and then 10 are each delivered and
    // applied in turn.
    for (const int32_t command : {100, 10}) {
      write("MirArch1.State.st_CommandIn", IntegerVar(command));
      deliver();
      arch.command();
    }
    write("Mir.State.st_CommandIn", IntegerVar(0));
    s_Hold = false;
    deliver();
    Platform::clearRequests();
    arch.gather();
    EXPECT_EQ(ranges(), c.ranges);
    EXPECT_EQ(rowsWritten().size(), c.rows);
    // Both the archive's start and the stored end are expected to be one past the new end.
    EXPECT_EQ(arch.lastRefStart(), c.end + 1);
    EXPECT_EQ(timeSeconds("MirArch1.Settings.arch_LastRefEnd"), c.end + 1);
  }
}

TEST_F(CycleTest, ARangeEndingBeforeTheNewestFileIsReadToItsEndAndNoFurther) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  constexpr int64_t S = 1705302000;                 // 08:00 standard time
  const int64_t now = PlatformClock::nowMs() / 1000;  // 10:00
  const auto range = [](const char* from, const char* to) {
    return std::string("TIMERANGE(\"2024.01.15 ") + from + "\",\"2024.01.15 " + to + "\",1,0)";
  };
  struct Case {
    const char* name;
    int32_t mode;
    std::vector<int64_t> starts;  // of the files, newest first
    std::vector<int64_t> ends;
    int64_t start;
    int64_t end;  // mode 10
    std::vector<std::string> ranges;
  };
  // From S to S + 119 the pieces follow the two older files and do not touch the newest. An end at
  // S + 90 stops the second piece at 08:01:30. With a gap between files, the first piece ends with
  // the older file at S + 100 and the second runs from S + 101 to the end. In mode 20 the range
  // ends 30 s before now, inside the older file, because the newest starts at now - 10.
  const Case cases[] = {
      {"at a file's end", 10, {S + 120, S + 60, S - 1000}, {0, S + 119, S + 59}, S, S + 119,
       {range("08:00:00.000", "08:00:59.999"), range("08:01:00.000", "08:01:59.999")}},
      {"inside an older file", 10, {S + 120, S + 60, S - 1000}, {0, S + 119, S + 59}, S, S + 90,
       {range("08:00:00.000", "08:00:59.999"), range("08:01:00.000", "08:01:30.999")}},
      {"between two files", 10, {S + 200, S - 1000}, {0, S + 100}, S, S + 150,
       {range("08:00:00.000", "08:01:40.999"), range("08:01:41.000", "08:02:30.999")}},
      {"continuous, just after a file switch", 20, {now - 10, now - 100000}, {0, now - 11}, now - 200, now - 200,
       {range("09:56:40.000", "09:59:30.999")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlatformClock::useVirtual(now * 1000);
    files(c.starts, c.ends);
    ManArchive& arch = archive(c.start, c.end, c.mode);
    EXPECT_NO_THROW(arch.gather());
    EXPECT_EQ(ranges(), c.ranges);
    // Each range is read to its end, with nothing left to resume.
    EXPECT_EQ(arch.resumeIndex(), -1);
  }
}

TEST_F(CycleTest, StepsThatLeaveTheLastSecondOfARangeReadItToo) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  constexpr int64_t S = 1705302000;
  write("MirArch1.Settings.sql_AlwaysUsePeriod", BitVar(true));
  // A period of 1799 s over a range of 1800 s.
  write("MirArch1.Settings.sql_Period", IntegerVar(1799));
  ManArchive& arch = archive(S, S + 1800);
  arch.gather();
  // The last second, 08:30:00, is left after the first step and is read as its own piece; the read
  // ends at S + 1801.
  EXPECT_EQ(ranges(), (std::vector<std::string>{
                          "TIMERANGE(\"2024.01.15 08:00:00.000\",\"2024.01.15 08:29:59.999\",1,0)",
                          "TIMERANGE(\"2024.01.15 08:30:00.000\",\"2024.01.15 08:30:00.999\",1,0)"}));
  EXPECT_EQ(arch.lastRefStart(), S + 1801);
}

}  // namespace
