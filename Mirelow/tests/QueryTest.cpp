// Queries of an archive: the SQL text and its slices, the answer through the plug-in,
// what each result does to the cycle, the adaptation and the pause.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "ArchiveAnswer.hxx"
#include "IntegerVar.hxx"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "ManLibrary.h"
#include "ManParser.h"
#include "ManQueryRules.h"
#include "MirelowFixture.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "ScopedTimeZone.hxx"
#include "TextVar.hxx"
#include "TimeVar.hxx"
#include "YundControls.h"

namespace {

// True when `part` occurs anywhere in `text`. An empty `part` matches any text, which is how a
// ResultCase that expects no log line passes.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The range of the store's references: 2024-01-15 07:00 to 08:00 UTC.
constexpr int64_t RANGE_START = 1705302000;
// One hour after RANGE_START. Values stamped RANGE_START + 60 s or + 120 s therefore fall inside
// the range that a cycle reads.
constexpr int64_t RANGE_END = 1705305600;

// Two entries for Arch1. The first names its DPE directly. The second has an empty dpe and an
// alias, and the expected query text shows it resolved to Plant.level, listed second.
const char* const TWO_DPES =
    "[Arch1]\n"
    "dpe = Plant.temp\nname = temp\n"
    "dpe =\nalias = LevelAlias\nname = level\n";

// Runs each test on a started manager whose Arch1 reads history from the platform store. The
// helpers load elements and values into that store and read back the query requests the platform
// recorded.
class QueryTest : public MirelowTest {
 protected:
  // Arch1 configured with `config`, its files in the test's directory, its range
  // read with no DPE in progress.
  ManArchive& archiveWith(const std::string& config) {
    // Puts the plug-in's files in the test's own directory.
    write("MirArch1.Settings.arch_DataPath", TextVar(directory.c_str()));
    // -1 means no DPE is in progress, so the range read below starts from the first DPE rather
    // than resuming.
    write("MirArch1.Settings.arch_LastDpe", IntegerVar(-1));
    ManRoot& manager = started(config);
    ManArchive& archive = *manager.archive("Arch1");
    // Reads the reference range before any cycle runs; every test here needs this to succeed.
    EXPECT_TRUE(archive.dpeGetRefs(true));
    // Drops the requests of start-up and of the range read, so queryTexts sees only the cycle's
    // queries.
    Platform::clearRequests();
    return archive;
  }
  // `count` elements Plant.p<i> with one archived value in the range, and their
  // configuration.
  static std::string manyDpes(int count, const std::string& infix = "p") {
    std::string store;
    std::string config = "[Arch1]\n";
    for (int i = 0; i < count; ++i) {
      // A long infix makes the names long enough to cross the query text limit, which the slice
      // test relies on.
      const std::string name = "Plant." + infix + std::to_string(i);
      store += "element " + name + " FLOAT = 1\n";
      // History times are in milliseconds: (1705302000 + 60) * 1000 = 1705302060000, one minute
      // into the range.
      store += "history " + name + " " + std::to_string((RANGE_START + 60) * 1000) + " = 2\n";
      config += "dpe = " + name + "\nname = v" + std::to_string(i) + "\n";
    }
    // The returned configuration must go to archiveWith, so the archive knows the same names in
    // the same order as the store.
    Platform::store().loadText(store, "many");
    return config;
  }
  // Keeps only query requests, as SQL text, in the order the platform recorded them.
  static std::vector<std::string> queryTexts() {
    std::vector<std::string> texts;
    for (const DpRequest& request : Platform::requests()) {
      if (request.kind == DpRequestKind::Query) texts.push_back(request.query.str());
    }
    return texts;
  }
  static void archiveValues() {
    // One value per DPE, at one and at two minutes into the range. An answered cycle over TWO_DPES
    // therefore brings exactly two rows.
    Platform::store().loadText("history Plant.temp " + std::to_string((RANGE_START + 60) * 1000) +
                                   " = 20.5\nhistory Plant.level " + std::to_string((RANGE_START + 120) * 1000) +
                                   " = 3.5\n",
                               "history");
  }
};

TEST_F(QueryTest, TheTextNamesTheSliceAndTheRangeInLocalTime) {
  // The text is in local time. In Central Europe in January, 07:00 UTC reads as 08:00.
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  ManArchive& archive = archiveWith(TWO_DPES);
  ManParser parser(ManParser::DATA, archive, nullptr);
  ASSERT_NE(parser.plugin(), nullptr);
  // The arguments are the first DPE, the most DPEs per query, then start seconds and milliseconds,
  // then end seconds and milliseconds. The result is where the next slice starts: 0 + 2 DPEs = 2.
  EXPECT_EQ(parser.sql(0, 10, RANGE_START, 0, RANGE_END, 999), 2);
  EXPECT_EQ(parser.text(),
            "SELECT '_original.._value' FROM '{Plant.temp,Plant.level}' "
            "TIMERANGE(\"2024.01.15 08:00:00.000\",\"2024.01.15 09:00:00.999\",1,0)");
  // The plug-in keeps the slice and the range it was asked for, and these are the fields read back
  // here.
  const oManParser& plugin = *parser.plugin();
  EXPECT_EQ(plugin.firstDpe, 0);
  EXPECT_EQ(plugin.dpeCount, 2);
  EXPECT_EQ(plugin.startSeconds, RANGE_START);
  EXPECT_EQ(plugin.endMilliSeconds, 999);

  // A first index equal to the list's length yields -1 and leaves the plug-in with no slice: first
  // -1, count 0.
  EXPECT_EQ(parser.sql(2, 10, RANGE_START, 0, RANGE_END, 999), -1);
  EXPECT_EQ(plugin.firstDpe, -1);
  EXPECT_EQ(plugin.dpeCount, 0);
}

TEST_F(QueryTest, SlicesFollowEachOtherToTheEndOfTheList) {
  ManArchive& archive = archiveWith(manyDpes(250));
  struct Slice {
    int32_t first;
    int32_t next;
    int32_t count;
  };
  // With 250 DPEs and 100 per query, the slices are 0..99, 100..199 and then the 50 left over.
  // Each result names the next first index, and asking from 250 gives -1 and no DPEs.
  const Slice slices[] = {{0, 100, 100}, {100, 200, 100}, {200, 250, 50}, {250, -1, 0}};
  for (const Slice& slice : slices) {
    // A new parser for each slice, as each query has its own.
    ManParser parser(ManParser::DATA, archive, nullptr);
    EXPECT_EQ(parser.sql(slice.first, 100, RANGE_START, 0, RANGE_END, 999), slice.next) << slice.first;
    EXPECT_EQ(parser.plugin()->dpeCount, slice.count) << slice.first;
  }
}

TEST_F(QueryTest, ASliceEndsWithTheNameThatCrossesTheTextLimit) {
  // Names of over 600 bytes make each FROM-list entry over 600 bytes long. Far fewer than 150 then
  // fit under the 65536-byte text limit.
  const std::string infix(600, 'x');
  ManArchive& archive = archiveWith(manyDpes(150, infix));
  ManParser parser(ManParser::DATA, archive, nullptr);
  // The result is the first DPE the slice left out; it must lie strictly between 0 and 150.
  const int32_t next = parser.sql(0, 150, RANGE_START, 0, RANGE_END, 999);
  ASSERT_GT(next, 0);
  ASSERT_LT(next, 150);
  const std::string text = parser.text().str();
  // The last listed name is the one at next - 1, followed by the closing brace and quote.
  const std::string last = "Plant." + infix + std::to_string(next - 1) + "}'";
  ASSERT_TRUE(contains(text, last)) << "the crossing name is the last one";
  // Offset just past the last name: where it was found plus its length, without the two closing
  // characters.
  const size_t before = text.find(last) + last.size() - 2;
  EXPECT_GT(before, 65536u);
  // The start of the last name minus one is the end of the name before it, which must still be
  // within the limit. So the slice takes the one name that crosses the limit and stops there.
  EXPECT_LE(before - (last.size() - 2) - 1, 65536u) << "the name before it stayed within the limit";

  // The next slice starts exactly at the first name left out, so no DPE is skipped or repeated.
  ManParser following(ManParser::DATA, archive, nullptr);
  following.sql(next, 150, RANGE_START, 0, RANGE_END, 999);
  EXPECT_EQ(following.plugin()->firstDpe, next);
}

TEST(QueryRulesTest, TheNextQueryAsksForHalfwayToTheFittingCount) {
  struct Case {
    int32_t perQuery;
    int64_t values;
    int32_t dpeCount;
    int32_t maxDpeNumber;
    int32_t next;
  };
  // The cases imply a budget of 100000 values. 10000 values over 50 DPEs is 200 per DPE, so 500
  // fit, and the next count is (80 + 500) / 2 = 290. With 2560 per DPE, 39 fit and (80 + 39) / 2 =
  // 59, rounded down.
  const Case cases[] = {
      {80, 10000, 50, 1000, 290},  // 200 per DPE: 500 fit
      {80, 80000, 50, 1000, 59},   // a large answer counts 2560 per DPE: 39 fit
      {80, 10000, 50, 100, 90},    // at most sql_MaxDpeNumber
      {80, 0, 50, 1000, 80},       // nothing to learn from
      {1, 300000, 1, 1000, 0},     // one DPE brought far too much: the count goes to 0
  };
  for (const Case& c : cases) {
    // The arguments are the count used, the values it brought, the DPEs it covered, and
    // sql_MaxDpeNumber.
    EXPECT_EQ(ManQueryRules::adaptPerQuery(c.perQuery, c.values, c.dpeCount, c.maxDpeNumber), c.next)
        << c.values << " values, max " << c.maxDpeNumber;
  }
}

TEST(QueryRulesTest, ThePauseKeepsTheQueriesWithinTheCpuShare) {
  struct Case {
    int64_t spentMs;
    int64_t sqlTimeoutMs;
    double share;
    int64_t pause;
  };
  // The pause is the spent time, at least 50 ms, times (1 - share) / share, capped by a positive
  // time-out. For 75 ms at share 0.4: 75 * 0.6 / 0.4 = 112.5, which becomes 113.
  const Case cases[] = {
      {20, 10000, 0.5, 50},   // counted as 50 ms
      {20, 10000, 1.0, 0},    //
      {200, 0, 0.5, 200},     // no time-out: no cap
      {200, 100, 0.5, 100},   // capped at the time-out
      {75, 0, 0.4, 113},      // 112.5 rounded away from zero
      {20, 10000, 0.0, 0},    // no share counts as the whole
      {20, 10000, -0.5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ManQueryRules::pauseMs(c.spentMs, c.sqlTimeoutMs, c.share), c.pause)
        << c.spentMs << " ms, share " << c.share;
  }
}

TEST_F(QueryTest, AnAnsweredCycleWritesAFileQueuesItAndMovesTheRangeOn) {
  archiveValues();
  ManArchive& archive = archiveWith(TWO_DPES);
  // One cycle over the whole range: a single query covers both DPEs, and its two rows go to one
  // queued file.
  archive.runCycle(0, 999);
  EXPECT_EQ(queryTexts().size(), 1u);
  const auto items = root->sendQueue().items();
  ASSERT_EQ(items.size(), 1u);
  ASSERT_EQ(items[0]->files.size(), 1u);
  EXPECT_EQ(items[0]->files[0]->size, 2);
  EXPECT_TRUE(items[0]->files[0]->complete) << "a file size of 0 completes every file";
  // The first 10000 is the cycle's clearing event. NoData below shows the second comes even when
  // no rows arrive.
  EXPECT_EQ(writtenCodes("MirArch1.State.ev_MessageOut"), (std::vector<int32_t>{10000, 10000}));
  EXPECT_EQ(writtenCodes("MirArch1.State.st_StateOut"), (std::vector<int32_t>{1030, 1031, 1010})) << "mode 0 finishes as 1010";
  // -1 means no DPE is left to resume from. The stored range then starts one second past the old
  // end, 1705305601.
  EXPECT_EQ(archive.resumeIndex(), -1);
  EXPECT_EQ(archive.lastRefStart(), RANGE_END + 1);
  EXPECT_EQ(archive.lastRefEnd(), RANGE_END + 1);
}

// Each case scripts the platform's reactions to the first queries of a cycle over
// the two DPEs; the queries after them are answered from the archive.
struct ResultCase {
  const char* name;
  // Each reaction is consumed by one query of the cycle, in order.
  std::vector<DpReaction> reactions;
  std::vector<int32_t> events;  // archive events after the cycle's clearing one
  const char* logged;           // a line part of the log, "" for none
  // Whether the cycle ends with s_Exit set.
  bool exits;
  // archive.resumeIndex() after the cycle: -1 when the cycle finished, 0 when a stop leaves it to
  // resume at the first DPE.
  int32_t resumeIndex;
  // The number of send-queue items after the cycle.
  size_t queued;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const ResultCase& c) {
  return out << c.name;
}

class QueryResultTest : public QueryTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(QueryResultTest, TheResultDecidesEventsRetriesAndTheStop) {
  const ResultCase& c = GetParam();
  archiveValues();
  ManArchive& archive = archiveWith(TWO_DPES);
  for (const DpReaction& reaction : c.reactions) Platform::script(DpRequestKind::Query, reaction);
  archive.runCycle(0, 999);
  // The clearing event always comes first, so each case lists only what follows it.
  std::vector<int32_t> events = {10000};
  events.insert(events.end(), c.events.begin(), c.events.end());
  EXPECT_EQ(writtenCodes("MirArch1.State.ev_MessageOut"), events);
  const std::string log = takeLog();
  EXPECT_TRUE(contains(log, c.logged)) << log;
  EXPECT_EQ(s_Exit.load(), c.exits);
  EXPECT_EQ(archive.resumeIndex(), c.resumeIndex);
  EXPECT_EQ(root->sendQueue().items().size(), c.queued);
}

// Rejected, refused and failed answers each raise 10215, then the query is asked again and
// answered with 10000 and one queued item. Six refusals in a row end as a meaningless request, and
// silence ends as a time-out; both set s_Exit with resume index 0.
INSTANTIATE_TEST_SUITE_P(
    Results, QueryResultTest,
    ::testing::Values(
        ResultCase{"NoData", {DpReaction::answer([](const DpRequest&, DpMsgAnswer& answer) {
                                // An answer that has the value column but no rows.
                                ArchiveTable({"_original.._value"}).appendTo(answer.appendGroup());
                              })},
                   {10000}, "", false, -1, 0},
        ResultCase{"RejectedIsDiscardedAndReadAgain", {rowOfAnotherDpe()}, {10215, 10000},
                   ") Arch1 SQL query parse error\n", false, -1, 1},
        ResultCase{"RefusedIsAskedAgain", {DpReaction::refuse()}, {10215, 10000},
                   ") Manager::dpQuery returns with PVSS_FALSE on the query: SELECT '_original.._value' FROM "
                   "'{Plant.temp,Plant.level}' TIMERANGE(",
                   false, -1, 1},
        ResultCase{"FailedIsAskedAgain", {DpReaction::error(55, "archive busy")}, {10215, 10000},
                   ") Arch1 dpQuery execution error - archive busy\n", false, -1, 1},
        ResultCase{"HalvedToNothingIsMeaningless",
                   std::vector<DpReaction>(6, DpReaction::refuse()),
                   {10215, 10215, 10215, 10215, 10215, 10215, 10215},
                   ") Arch1 meaningless SQL query request\n", true, 0, 0},
        ResultCase{"TimedOutStops", {DpReaction::silence()}, {10215}, ") Arch1 SQL query timeout has been expired\n",
                   true, 0, 0}),
    [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

TEST_F(QueryTest, ARejectedTableIsReadAgainFromTheFirstDpeOfItsFile) {
  // One DPE per query, and a file size that lets the second slice join the first's file.
  write("Mir.Settings.tcp_FileSize", IntegerVar(1000));
  write("MirArch1.Settings.sql_MaxDpeNumber", IntegerVar(1));
  archiveValues();
  ManArchive& archive = archiveWith(TWO_DPES);
  // The first query, Plant.temp, is answered. The second, Plant.level, gets a row naming another
  // DPE and is rejected.
  Platform::script(DpRequestKind::Query, DpReaction::deliver());
  Platform::script(DpRequestKind::Query, rowOfAnotherDpe());
  archive.runCycle(0, 999);
  std::vector<std::string> names;
  // Cuts the DPE list out of each query's braces.
  for (const std::string& text : queryTexts()) {
    const size_t open = text.find('{');
    names.push_back(text.substr(open + 1, text.find('}') - open - 1));
  }
  // After the rejection, both DPEs are asked again starting from Plant.temp. The discarded file
  // also held the first slice's row.
  EXPECT_EQ(names, (std::vector<std::string>{"Plant.temp", "Plant.level", "Plant.temp", "Plant.level"}));
  int32_t rows = 0;
  // Only each item's first file is counted; a total of two means each value arrived exactly once.
  for (const oManParser* item : root->sendQueue().items()) rows += item->files.front()->size;
  EXPECT_EQ(rows, 2) << "the row of the first slice, discarded with the file, is read again";
}

// The bound plug-in's own control (each copy of the stand-in has one): its next file
// open fails with `text`.
void failNextOpen(const char* text) {
  const ManLibrary library(ManLibrary::fileName(PLUGIN));
  using FailNext = void (*)(YundControls::Step, const char*);
  // Looks the control up by its C++ symbol name and casts it to the matching function type.
  const auto failNext = reinterpret_cast<FailNext>(library.symbol("_ZN12YundControls8failNextENS_4StepEPKc"));
  failNext(YundControls::Step::Open, text);
}

TEST_F(QueryTest, AFileThatCannotBeOpenedGivesBackTheRowsItTookOver) {
  // A negative tcp_FileSize keeps the last file open, so the second cycle's rows try to join it.
  write("Mir.Settings.tcp_FileSize", IntegerVar(-1));
  archiveValues();
  ManArchive& archive = archiveWith(TWO_DPES);
  // The first range holds the value of Plant.temp, the second the one of Plant.level.
  write("MirArch1.Settings.arch_LastRefEnd", TimeVar(RANGE_START + 90, 0));
  ASSERT_TRUE(archive.dpeGetRefs(true));
  archive.runCycle(0, 999);
  ASSERT_EQ(root->sendQueue().items().size(), 1u) << "open until a flush";

  // The text holds a carriage return and an escape byte; the log must show them as \x0D and \x1B.
  failNextOpen("disk\rfull\x1b");
  write("MirArch1.Settings.arch_LastRefEnd", TimeVar(RANGE_END, 0));
  ASSERT_TRUE(archive.dpeGetRefs(true));
  // This cycle's parser takes over the open file holding the first row. Its failed open must hand
  // that row back rather than lose it.
  archive.runCycle(0, 999);
  EXPECT_TRUE(contains(takeLog(), ") disk\\x0Dfull\\x1B\n"));
  int32_t rows = 0;
  // Counts every file of every item, as the returned row and the new one may sit in different
  // files.
  for (const oManParser* item : root->sendQueue().items()) {
    for (const auto& file : item->files) rows += file->size;
  }
  EXPECT_EQ(rows, 2) << "both ranges' rows are queued";
}

// A data path that cannot hold files, made by `make` in the test's directory; the path.
struct DataPathCase {
  const char* name;
  // Builds the unusable path inside the test's directory and returns it.
  std::string (*make)(const std::string& directory);
  const char* reason;  // the system's
};

std::ostream& operator<<(std::ostream& out, const DataPathCase& c) {
  return out << c.name;
}

// Two levels down, neither of which exists.
std::string missingFolder(const std::string& directory) {
  return directory + "/missing/data";
}

// A plain file where a folder is expected.
std::string regularFile(const std::string& directory) {
  const std::string path = directory + "/data";
  writeFile(path, "not a folder\n");
  return path;
}

std::string lockedFolder(const std::string& directory) {
  const std::string path = directory + "/data";
  std::filesystem::create_directory(path);
  // Read and enter only, with no write bit for the owner, so making a file is refused unless the
  // process bypasses permissions.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  return path;
}

// True when a file can be made in `folder` all the same (the tests run as root).
bool writableAllTheSame(const std::string& folder) {
  // Tries to make a probe file and removes it again, leaving the folder as it was made.
  const std::string probe = folder + "/probe";
  const bool made = static_cast<bool>(std::ofstream(probe));
  std::filesystem::remove(probe);
  return made;
}

class DataPathTest : public QueryTest, public ::testing::WithParamInterface<DataPathCase> {};

// The setting is told with the system's reason as it arrives, and each file the plug-in
// cannot open with the reason too; the stop that follows stays the meaningless request.
TEST_P(DataPathTest, AFolderThatCannotHoldFilesIsToldWithTheSettingAndTheReason) {
  const DataPathCase& c = GetParam();
  const std::string path = c.make(directory);
  // Only the locked folder can be defeated by privileges; the other two paths fail for any user.
  if (c.make == &lockedFolder && writableAllTheSame(path)) {
    GTEST_SKIP() << "permissions do not stop writes here (run as root): the unwritable folder is not shown";
  }
  archiveValues();
  ManArchive& archive = archiveWith(TWO_DPES);
  // Drops the start-up log so the checks see only what the new path causes.
  takeLog();
  write("MirArch1.Settings.arch_DataPath", TextVar(path.c_str()));
  // Lets the hotlink of the new path arrive before the cycle runs.
  deliver();
  archive.runCycle(0, 999);
  const std::string log = takeLog();
  const std::string reason = c.reason;
  EXPECT_TRUE(contains(log, "(WARN at ")) << log;
  EXPECT_TRUE(contains(log, ") Arch1 Settings.arch_DataPath: " + path + " cannot hold the plug-in's files: " +
                                reason + "\n"))
      << log;
  // The plug-in's file names start with yund_ in the data path; the next check matches their .xml
  // end and the same reason.
  EXPECT_TRUE(contains(log, ") " + path + "/yund_")) << log;
  EXPECT_TRUE(contains(log, ".xml: cannot be opened: " + reason + "\n")) << log;
  EXPECT_TRUE(contains(log, ") Arch1 meaningless SQL query request\n")) << log;
  EXPECT_TRUE(s_Exit);
}

INSTANTIATE_TEST_SUITE_P(Paths, DataPathTest,
                         ::testing::Values(DataPathCase{"MissingFolder", &missingFolder, "No such file or directory"},
                                           DataPathCase{"RegularFile", &regularFile, "Not a directory"},
                                           DataPathCase{"UnwritableFolder", &lockedFolder, "Permission denied"}),
                         [](const ::testing::TestParamInfo<DataPathCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(QueryTest, TheQueryTextJoinsAnErrorLineWhenTheMaskAsks) {
  archiveValues();
  ManArchive& archive = archiveWith(TWO_DPES);
  // With mask 10000, the failed query's text follows its error line. The tab in the error text is
  // logged as \x09.
  write("Mir.Settings.man_ShowStatistics", TextVar("10000"));
  deliver();
  Platform::script(DpRequestKind::Query, DpReaction::error(55, "archive\tbusy"));
  archive.runCycle(0, 999);
  EXPECT_TRUE(contains(takeLog(), ") Arch1 dpQuery execution error - archive\\x09busy\nSELECT '_original.._value' FROM "
                                  "'{Plant.temp,Plant.level}' TIMERANGE("));
}

TEST_F(QueryTest, AStopWhileWaitingCancelsTheQuery) {
  ManArchive& archive = archiveWith(TWO_DPES);
  Platform::script(DpRequestKind::Query, DpReaction::silence());
  // The command is already waiting when the cycle starts. The scripted silence means no answer
  // ends the wait; only the stop does.
  write("Mir.State.st_CommandIn", IntegerVar(99));
  archive.runCycle(0, 999);
  EXPECT_TRUE(s_Exit);
  EXPECT_EQ(writtenCodes("MirArch1.State.ev_MessageOut"), (std::vector<int32_t>{10000, 10215}));
  const std::string log = takeLog();
  EXPECT_TRUE(contains(log, "(WARN at ")) << log;
  EXPECT_TRUE(contains(log, ") Arch1 SQL query has been canceled\n")) << log;
  // The cancelled cycle leaves resume index 0, the first DPE.
  EXPECT_EQ(archive.resumeIndex(), 0);
}

TEST_F(QueryTest, AnAnswerArrivingAfterTheTimeOutIsDropped) {
  archiveValues();
  ManArchive& archive = archiveWith(TWO_DPES);
  // The answer is held back 20000 ms, longer than the cycle waits, so the cycle ends by time-out
  // and sets s_Exit.
  Platform::script(DpRequestKind::Query, DpReaction::deliver(20000));
  archive.runCycle(0, 999);
  ASSERT_TRUE(s_Exit);
  s_Exit = false;
  EXPECT_EQ(Platform::pendingDeliveries(), 1u);
  // Moves virtual time to the held answer's due time and delivers it. The queue stays empty, so
  // its rows were dropped.
  PlatformClock::advance(20000);
  deliver();
  EXPECT_EQ(Platform::pendingDeliveries(), 0u);
  EXPECT_TRUE(root->sendQueue().empty());
}

TEST_F(QueryTest, TheQueryTimeOutRunsOnWhenTheClockIsSetBack) {
  ManArchive& archive = archiveWith(TWO_DPES);
  Platform::script(DpRequestKind::Query, DpReaction::silence());
  const int64_t before = PlatformClock::nowMs();
  // One second into the query, the wall clock steps back an hour. The time-out must still expire
  // within 11 s of virtual time, so the step cannot stretch it.
  stepWallClock(-3600000, before + 1000);
  archive.runCycle(0, 999);
  EXPECT_TRUE(s_Exit);
  EXPECT_TRUE(contains(takeLog(), ") Arch1 SQL query timeout has been expired\n"));
  EXPECT_LT(PlatformClock::nowMs() - before, 11000);
}

TEST_F(QueryTest, TheCycleIsTimedOnTheSteadyClockWhenTheClockIsSetBack) {
  archiveValues();
  ManArchive& archive = archiveWith(TWO_DPES);
  // Mask 20000 turns on the cycle statistics whose elapsed time is checked below.
  write("Mir.Settings.man_ShowStatistics", TextVar("20000"));
  deliver();
  Platform::script(DpRequestKind::Query, DpReaction::deliver(1500));
  // The step back falls half a second into the 1.5 s answer; measured on the wall clock, the
  // elapsed time would not start with 00:00:0.
  stepWallClock(-3600000, PlatformClock::nowMs() + 500);
  archive.runCycle(0, 999);
  const std::string log = takeLog();
  EXPECT_TRUE(contains(log, "\t           Elapsed time: 00:00:0")) << log;
}

TEST_F(QueryTest, QueryStatisticsShowTheSliceAndItsTimes) {
  ScopedTimeZone zone(ScopedTimeZone::CENTRAL_EUROPE);
  archiveValues();
  ManArchive& archive = archiveWith(TWO_DPES);
  // Mask 30000 logs both the query statistics and the cycle statistics.
  write("Mir.Settings.man_ShowStatistics", TextVar("30000"));
  deliver();
  // The answer comes 1500 ms later, which the statistics show as 00:00:01.5.
  Platform::script(DpRequestKind::Query, DpReaction::deliver(1500));
  archive.runCycle(0, 999);
  const std::string log = takeLog();
  EXPECT_TRUE(contains(log, ") Arch1 SQL QUERY statistics\n\n"
                            "\t               Timerange: 2024.01.15 08:00:00.000 - 2024.01.15 09:00:00.999\n"
                            "\t            First DPE id: 0\n"
                            "\t    Total number of DPEs: 2\n"
                            "\t Actual number of values: 2\n"
                            "\t    Query execution time: 00:00:01.5"))
      << log;
  EXPECT_TRUE(contains(log, ") Arch1 GATHERING CYCLE statistics\n\n"
                            "\t         Gathering mode: 0\n"
                            "\t              Timerange: 2024.01.15 08:00:00.000 - 2024.01.15 09:00:00.999\n"
                            "\tTotal number of queries: 1\n"
                            "\t Total number of values: 2\n"
                            "\t           Elapsed time: 00:00:0"))
      << log;
}

}  // namespace
