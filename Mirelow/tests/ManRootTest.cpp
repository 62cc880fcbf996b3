// A started manager: live settings, commands, events, states, the heartbeat, the
// configuration file, the archives and the signal handler.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "DpStore.hxx"
#include "DynVar.hxx"
#include "IntegerVar.hxx"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "ManKinds.h"
#include "ManSignal.h"
#include "MirelowFixture.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "StartedFixture.h"
#include "TextVar.hxx"
#include "TimeVar.hxx"

namespace {

using namespace std::string_literals;

// Reads the converted values held by a manager started from the fixture's store. It then writes
// new settings and checks them after deliver(), since a write reaches the manager's hooks only
// when it is delivered. The cases show the conversions: man_ShowStatistics text is read as
// hexadecimal into g_rootDebugMask, sql_DataAttributes is split at commas with each name quoted,
// and a tcp_MaxSendTime of 0 is stored as 30000.
TEST_F(StartedTest, LiveSettingsAreStoredAsTheirHooksConvertThem) {
  ManRoot& manager = started();
  EXPECT_EQ(manager.man_WildChars, "*?");
  EXPECT_EQ(manager.tcp_DataSchema, (std::vector<CharString>{"d1", "d2"}));
  EXPECT_EQ(manager.tcp_MetadataSchema, (std::vector<CharString>{"m1"}));
  EXPECT_EQ(manager.tcpTimeoutMs(), 20000);
  EXPECT_EQ(manager.sqlTimeoutMs(), 10000);
  EXPECT_EQ(manager.dataAttributes(), "'_original.._value'");
  EXPECT_EQ(manager.tcp_MaxSendTime, 5000);
  EXPECT_EQ(manager.numPeriod(), 5);

  // These five writes are handed to the hooks together by the one deliver() call below.
  write("Mir.Settings.man_ShowStatistics", TextVar("30000"));
  write("Mir.Settings.sql_DataAttributes", TextVar("_original.._value,_original.._stime"));
  write("Mir.Settings.tcp_MaxSendTime", IntegerVar(0));
  write("Mir.Settings.tcp_FileSize", IntegerVar(-1));
  write("_DataManager.Backup.Status", IntegerVar(1));
  deliver();
  // "30000" is read as hexadecimal text, giving mask 0x30000 and not decimal 30000.
  EXPECT_EQ(g_rootDebugMask, 0x30000u);
  EXPECT_EQ(manager.dataAttributes(), "'_original.._value','_original.._stime'");
  // A written 0 is stored as 30000 and not as 0.
  EXPECT_EQ(manager.tcp_MaxSendTime, 30000);
  EXPECT_EQ(manager.tcp_FileSize, -1);
  EXPECT_EQ(manager.backupStatus(), 1);
  // A negative value leaves the stored 30000 unchanged, and "ffffffff" fills all 32 bits of the
  // mask.
  write("Mir.Settings.tcp_MaxSendTime", IntegerVar(-3));
  write("Mir.Settings.man_ShowStatistics", TextVar("ffffffff"));
  deliver();
  EXPECT_EQ(manager.tcp_MaxSendTime, 30000);
  EXPECT_EQ(g_rootDebugMask, 0xFFFFFFFFu);
}

// The second comma-separated entry holds a quote, so only the first is kept, quoted. The warning
// repeats the dropped entry with its control bytes written as uppercase \x escapes, so no raw
// control byte reaches the log.
TEST_F(StartedTest, AnAttributeWithAQuoteIsLeftOutOfTheQueryWithAWarning) {
  ManRoot& manager = started();
  write("Mir.Settings.sql_DataAttributes", TextVar("_original.._value,_original.._stime' FROM '{A.b}' --\x07\x1b[1A"));
  deliver();
  EXPECT_EQ(manager.dataAttributes(), "'_original.._value'");
  const std::string log = takeLog();
  EXPECT_TRUE(contains(log,
                       "Settings.sql_DataAttributes: the attribute _original.._stime' FROM '{A.b}' --\\x07\\x1B[1A "
                       "holds a quote and is left out"))
      << log;
}

// commandManager hands the manager a command value, and lastCommand() reports the last value that
// was acted on. Command 100 sets s_Hold, 10 clears it and produces state 1010, 7 is recorded, and
// 99 sets s_Exit.
TEST_F(StartedTest, ManagerCommandsActOnceAndRecordOnlyWhatSucceeded) {
  ManRoot& manager = started();
  commandManager(manager, 100);
  EXPECT_TRUE(s_Hold);
  EXPECT_EQ(manager.lastCommand(), 100);
  // The same value again does nothing.
  s_Hold = false;
  manager.command();
  EXPECT_FALSE(s_Hold);
  // 10 after 100 releases the hold and re-reads: state 1010.
  s_Hold = true;
  commandManager(manager, 10);
  EXPECT_FALSE(s_Hold);
  EXPECT_FALSE(s_Exit);
  EXPECT_EQ(manager.lastCommand(), 10);
  EXPECT_EQ(writtenCodes("Mir.State.st_StateOut"), (std::vector<int32_t>{1010}));
  commandManager(manager, 7);
  EXPECT_EQ(manager.lastCommand(), 7);
  commandManager(manager, 99);
  EXPECT_TRUE(s_Exit);
}

// A configuration path that names no file refuses the command, and the helper checks the refusal
// against the given log text.
TEST_F(StartedTest, ACommandWhoseConfigurationFailsStopsWithoutBeingRecorded) {
  ManRoot& manager = started();
  expectConfigurationRefused(manager, "missing.cfg", directory + "/missing.cfg: file doesn't exist");
}

// An empty path names the project directory.
TEST_F(StartedTest, AConfigurationThatIsAFolderFailsAsAMissingOneDoes) {
  // The expected text ends in "/" because the empty path is appended to the project directory.
  ManRoot& manager = started();
  expectConfigurationRefused(manager, "", directory + "/: is not a regular file");
}

// Every Get request is scripted to fail with error 7, so command 20 cannot read its settings. The
// manager sets s_Exit, leaves lastCommand() at 0 because nothing succeeded, and writes event 10212
// once.
TEST_F(StartedTest, ACommandWhoseSettingsCannotBeReadRaises10212) {
  ManRoot& manager = started();
  Platform::script(DpRequestKind::Get, DpReaction::error(7, "no access"));
  commandManager(manager, 20);
  EXPECT_TRUE(s_Exit);
  EXPECT_EQ(manager.lastCommand(), 0);
  EXPECT_EQ(writtenCodes("Mir.State.ev_MessageOut"), (std::vector<int32_t>{10212}));
}

// A command 10 or 20 that reads a refused single port did not do its work: it is not
// recorded, reads nothing more at a mere look, and reads the settings again when it is
// delivered again. One that did its work acts once.
TEST_F(StartedTest, ACommandThatReadARefusedPortActsAgainWhenWrittenAgain) {
  // Each case runs a sequence of steps on a fresh manager whose port list is empty, so the single
  // tcp_RemotePort is the port read. The expected fields are compared after the last step.
  enum Kind { Port, Command, Look, OtherSetting };
  struct Step {
    Kind kind;
    int32_t value = 0;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    int32_t port;  // the port handed to the plug-in
    int32_t lastCommand;
    size_t reads;  // of the port
    size_t told;   // refusals
    std::vector<int32_t> states;
    bool held;
    size_t queued;  // metadata files
  };
  // 70000 lies above 65535, the highest TCP port, so it is refused, while 5000 is usable.
  // OtherSetting changes tcp_Timeout, so the manager gets a delivery that is not a port change.
  const Step refused{Port, 70000}, corrected{Port, 5000}, look{Look}, other{OtherSetting};
  const Step ten{Command, 10}, twenty{Command, 20}, zero{Command, 0}, hold{Command, 100};
  // Trace of "refused, corrected, written again": 70000 is written, and command 10 reads it (read
  // 1), warns once and does not record 10. Then 5000 is written and command 10 is delivered again,
  // reading the port a second time. The result is port 5000, lastCommand 10 and one state 1010. In
  // "usable, written twice" the fixture's port 999 is read once, and the second 10 does nothing.
  const Case cases[] = {
      {"refused, then looks", {refused, ten, look, look}, 0, 0, 1, 1, {}, false, 0},
      {"refused, corrected, written again", {refused, ten, corrected, ten}, 5000, 10, 2, 1, {1010}, false, 0},
      {"refused, written again as it is", {refused, ten, ten, look}, 0, 0, 2, 2, {}, false, 0},
      {"refused, corrected, 0, 10", {refused, ten, corrected, zero, ten}, 5000, 10, 2, 1, {1010}, false, 0},
      // The platform delivers the command with every change of a setting followed with it.
      {"refused, corrected, another setting", {refused, ten, corrected, other}, 5000, 10, 2, 1, {1010}, false, 0},
      {"usable, written twice", {ten, ten, look}, 999, 10, 1, 0, {1010}, false, 0},
      {"refused 20", {refused, twenty, look}, 0, 0, 1, 1, {}, false, 0},
      {"refused 20, corrected, written twice", {refused, twenty, corrected, twenty, twenty}, 5000, 20, 2, 1, {1010},
       false, 1},
      {"held, refused", {hold, refused, ten}, 0, 100, 1, 1, {}, true, 0},
      {"held, refused, corrected, written again", {hold, refused, ten, corrected, ten}, 5000, 10, 2, 1, {1010}, false,
       0},
  };
  // The exact warning counted per case. A refused port raises it once for every command that reads
  // it, which gives two in the "written again as it is" case.
  const std::string refusal =
      "Mir Settings.tcp_RemotePort: 70000 is no port and is refused; no file is sent until a command 10 or 20 "
      "reads a usable one";
  // Each case starts from a reloaded store and is torn down at the end of the loop, so no manager,
  // request or hold carries into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the fixture's port list and data path, then loads an empty list and the data path
    // "meta" in their place.
    reloadStoreWithout({"tcp_RemotePortList", "arch_DataPath"});
    Platform::store().loadText("element Mir.Settings.tcp_RemotePortList DYNINT = []\n"
                               "element MirArch1.Settings.arch_DataPath TEXT = \"meta\"\n",
                               "single host");
    ManRoot& manager = started();
    DpIdentifier port;
    ASSERT_TRUE(Platform::store().getId("Mir.Settings.tcp_RemotePort", port));
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Port:
          write("Mir.Settings.tcp_RemotePort", IntegerVar(step.value));
          break;
        case Command:
          commandManager(manager, step.value);
          break;
        case Look:
          manager.command();
          break;
        case OtherSetting:
          write("Mir.Settings.tcp_Timeout", IntegerVar(21));
          deliver();
          manager.command();
          break;
      }
    }
    // Counts only Get requests, and only their identifiers naming the same element as
    // tcp_RemotePort, so the writes of the port itself are not counted.
    size_t reads = 0;
    for (const DpRequest& request : Platform::requests()) {
      if (request.kind != DpRequestKind::Get) continue;
      for (const DpIdentifier& id : request.ids) reads += DpStore::sameElement(id, port) ? 1 : 0;
    }
    // Only lines equal to the refusal text count, so other warnings do not change the number.
    size_t told = 0;
    for (const std::string& line : warnings()) told += line == refusal ? 1 : 0;
    EXPECT_EQ(manager.tcp_RemotePort, c.port);
    EXPECT_EQ(manager.lastCommand(), c.lastCommand);
    EXPECT_EQ(reads, c.reads);
    EXPECT_EQ(told, c.told);
    EXPECT_EQ(writtenCodes("Mir.State.st_StateOut"), c.states);
    EXPECT_EQ(s_Hold.load(), c.held);
    EXPECT_EQ(manager.sendQueue().items().size(), c.queued);
    EXPECT_FALSE(s_Exit);
    // Drops the manager and the platform's recorded requests and clears s_Hold, which the "held"
    // cases leave set, so the next case starts unheld.
    root.reset();
    Platform::reset();
    s_Hold = false;
    // The failures above went into the captured log.
    if (HasFailure()) std::fprintf(stderr, "%s", takeLog().c_str());
  }
}

// ITYP_ANY with code 0 is logged but writes no code. TYP_NO with 10000 writes its code but is not
// logged. ETYP_ANY does both, so the written codes are 10000 and 10213, in call order.
TEST_F(StartedTest, EventsWriteTheirCodeUnless0AndLogTheirKind) {
  ManRoot& manager = started();
  manager.event(ITYP_ANY, 0, "no code");
  manager.event(TYP_NO, 10000, "not logged");
  manager.event(ETYP_ANY, 10213, "an error");
  EXPECT_EQ(writtenCodes("Mir.State.ev_MessageOut"), (std::vector<int32_t>{10000, 10213}));
  const std::string log = takeLog();
  EXPECT_TRUE(contains(log, "(INFO at ")) << log;
  EXPECT_TRUE(contains(log, ") no code\n")) << log;
  EXPECT_FALSE(contains(log, "not logged")) << log;
  EXPECT_TRUE(contains(log, ") an error\n")) << log;
}

// The second 1010 equals the current state and writes nothing, which gives {1010, 1020}.
TEST_F(StartedTest, StatesAreWrittenOnChangeOnly) {
  ManRoot& manager = started();
  manager.setState(1010);
  manager.setState(1010);
  manager.setState(1020);
  EXPECT_EQ(writtenCodes("Mir.State.st_StateOut"), (std::vector<int32_t>{1010, 1020}));
}

// With a 5000 ms period, the first call writes 4 and the call at +4999 ms writes nothing. The call
// at +1 ms completes the period and writes 4 again, and another +5000 ms writes nothing because
// s_Hold is set: two writes in all.
TEST_F(StartedTest, TheHeartbeatWritesFirstThenEveryPeriodAndNotWhileHeld) {
  ManRoot& manager = started();
  g_rootManNum = 4;
  manager.dpeSetNum();
  PlatformClock::advance(4999);
  manager.dpeSetNum();
  PlatformClock::advance(1);
  manager.dpeSetNum();
  PlatformClock::advance(5000);
  s_Hold = true;
  manager.dpeSetNum();
  EXPECT_EQ(writtenCodes("Mir.Settings.man_Num"), (std::vector<int32_t>{4, 4}));
  // g_rootManNum is global, so it is put back to 0 for later tests.
  g_rootManNum = 0;
}

// Durations run on the steady clock: an hour set back changes none of them.
TEST_F(StartedTest, TheHeartbeatAndIdleWaitsKeepTheirTimesWhenTheClockIsSetBack) {
  // The first call writes at start. The wall clock is then moved back one hour and the platform
  // clock advanced 5000 ms, and the heartbeat still writes after one full period.
  ManRoot& manager = started();
  g_rootManNum = 4;
  manager.dpeSetNum();
  stepWallClock(-3600000);
  PlatformClock::advance(5000);
  manager.dpeSetNum();
  EXPECT_EQ(writtenCodes("Mir.Settings.man_Num"), (std::vector<int32_t>{4, 4}));
  g_rootManNum = 0;

  const int64_t before = PlatformClock::nowMs();
  // The wall clock is set back two hours around the idle, and idle(100) must still end within 110
  // ms of platform time.
  stepWallClock(-7200000, before + 50);
  manager.idle(100);
  EXPECT_LE(PlatformClock::nowMs() - before, 110) << "the 10 ms step across the set-back may not count";
}

TEST_F(StartedTest, TheConfigurationFillsTheRecords) {
  // A record's key before the first "dpe" item describes none.
  const std::string config = CONFIG;
  // Replaces CONFIG's first line with a section header and a hierarchy line placed before the
  // first "dpe" item. That key belongs to no record, so the first record's hierarchy stays empty.
  ManRoot& manager = started("[Arch1]\nhierarchy = before the first dpe\n" + config.substr(config.find('\n') + 1));
  ManArchive* archive = manager.archive("Arch1");
  ASSERT_NE(archive, nullptr);
  ASSERT_EQ(archive->dpes.size(), 2u);
  const dpe_dsc& temp = *archive->dpes[0];
  EXPECT_EQ(temp.dpe, "Plant.temp");
  EXPECT_EQ(temp.name, "temp");
  EXPECT_EQ(temp.description, "a = b");
  EXPECT_EQ(temp.hierarchy, "");
  // A format of "%10.20f" yields kind 'f' and width 10, the digits between "%" and ".".
  EXPECT_EQ(temp.format, "%10.20f");
  EXPECT_EQ(temp.kind, 'f');
  EXPECT_EQ(temp.width, 10);
  const dpe_dsc& level = *archive->dpes[1];
  EXPECT_EQ(level.alias, "LevelAlias") << "an empty alias leaves the earlier one";
  EXPECT_EQ(level.format, "");
  EXPECT_EQ(level.kind, 0);
  CharString name;
  // dpeName gives the element name for the record configured by alias, here Plant.level.
  manager.dpeName(name, &level);
  EXPECT_EQ(name, "Plant.level");
  EXPECT_STREQ(manager.author(), DEFAULT_AUTHOR);
  // One archive is listed, and its entry holds the same object that archive() returns.
  ASSERT_EQ(manager.archives.size(), 1u);
  EXPECT_EQ(manager.archives[0].second, archive);
}

// One refused configuration: the file's text, the event code it raises and a piece of the expected
// log. It also gives whether the second read sets s_Exit, and store lines loaded before the
// manager starts.
struct ConfigFailure {
  const char* name;
  const char* config;
  int32_t event;
  const char* text;
  bool exits;
  const char* store = nullptr;  // elements added for the case
};

// Shown by its name in test listings.
std::ostream& operator<<(std::ostream& out, const ConfigFailure& c) {
  return out << c.name;
}

// Runs the StartedTest fixture once for each ConfigFailure value below.
class ConfigFailureTest : public StartedTest, public ::testing::WithParamInterface<ConfigFailure> {};

TEST_P(ConfigFailureTest, AFailureRaisesItsEventAndTheNextReadTriesAgain) {
  const ConfigFailure& c = GetParam();
  // Elements such as "Plant.a,b" exist only for their case, so the failure comes from the name and
  // not from a missing element.
  if (c.store != nullptr) Platform::store().loadText(c.store, "case");
  // The manager starts with a valid file. other.cfg is written afterwards and named in
  // man_ConfigPath, so command 10 is what reads it.
  ManRoot& manager = started("[Arch1]\ndpe = Plant.temp\nname = temp\n");
  writeConfig(c.config, "other.cfg");
  write("Mir.Settings.man_ConfigPath", TextVar("other.cfg"));
  commandManager(manager, 10);
  EXPECT_EQ(writtenCodes("Mir.State.ev_MessageOut"), (std::vector<int32_t>{c.event}));
  EXPECT_TRUE(contains(takeLog(), c.text));
  // Resets s_Exit so the second read below shows whether it sets the flag itself.
  EXPECT_EQ(s_Exit.load(), true) << "a failed configuration stops a command";
  s_Exit = false;
  // The path was not remembered: the next read reads the file again.
  Platform::clearRequests();
  // config() reads other.cfg again and returns -1. With the requests cleared, the list again holds
  // the one event code, so the failure is raised anew.
  EXPECT_EQ(manager.config(), -1);
  EXPECT_EQ(writtenCodes("Mir.State.ev_MessageOut"), (std::vector<int32_t>{c.event}));
  EXPECT_EQ(s_Exit.load(), c.exits);
}

// Each case name becomes the test's name through the lambda. Cases raising 10213 also set s_Exit
// on the second read, and those raising 10210 do not. Names holding a comma, a quote or a brace
// are refused as wrong DPE names, also when reached through an alias.
INSTANTIATE_TEST_SUITE_P(
    Failures, ConfigFailureTest,
    ::testing::Values(
        ConfigFailure{"WrongSection", "[Arch9]\ndpe = Plant.temp\nname = t\n", 10210,
                      ") ManRoot::config - wrong [Arch9] config section\n", false},
        ConfigFailure{"MissingDpe", "[Arch1]\ndpe = Plant.none\nname = t\n", 10210,
                      ") ManRoot::config - Plant.none doesn't exist\n", false},
        ConfigFailure{"NoLeaf", "[Arch1]\ndpe = Plant.rec\nname = t\n", 10213,
                      ") ManRoot::config - Plant.rec has wrong DPE data type\n", true},
        ConfigFailure{"EmptyName", "[Arch1]\ndpe = Plant.temp\nname =\n", 10210,
                      ") ManRoot::config - Plant.temp has wrong variable name\n", false},
        // The SQL text lists the names between a quote and a brace, separated by commas.
        ConfigFailure{"CommaInName", "[Arch1]\ndpe = Plant.a,b\nname = t\n", 10210,
                      ") ManRoot::config - Plant.a,b has wrong DPE name\n", false, "element Plant.a,b FLOAT = 1\n"},
        ConfigFailure{"QuoteInName", "[Arch1]\ndpe = Plant.it's\nname = t\n", 10210,
                      ") ManRoot::config - Plant.it's has wrong DPE name\n", false, "element Plant.it's FLOAT = 1\n"},
        ConfigFailure{"BraceInName", "[Arch1]\ndpe = Plant.b}\nname = t\n", 10210,
                      ") ManRoot::config - Plant.b} has wrong DPE name\n", false, "element Plant.b} FLOAT = 1\n"},
        ConfigFailure{"AliasToANameWithABrace", "[Arch1]\ndpe =\nalias = Odd\nname = t\n", 10210,
                      ") ManRoot::config - Plant.{c has wrong DPE name\n", false,
                      "element Plant.{c FLOAT = 1\nalias Plant.{c Odd\n"},
        ConfigFailure{"EmptyDpeWithoutAlias", "[Arch1]\ndpe = Plant.temp\nname = t\ndpe =\nname = u\n", 10210,
                      "/other.cfg:4 [Arch1]: the record's \"dpe\" item is empty and it has no alias: it names no "
                      "DPE\n",
                      false},
        ConfigFailure{"ControlByteInName", "[Arch1]\ndpe = Plant.\x1b[2Jnone\nname = t\n", 10210,
                      ") ManRoot::config - Plant.\\x1B[2Jnone doesn't exist\n", false},
        ConfigFailure{"ArchiveNotConnectable", "[Arch2]\ndpe = Plant.temp\nname = t\n", 10213,
                      ") ManRoot::config - MirArch2.Settings.arch_DataPath:_original.._value doesn't exist\n",
                      true}),
    [](const ::testing::TestParamInfo<ConfigFailure>& info) { return std::string(info.param.name); });

// One file that starts with warnings. archList is the man_ArchList value, by default only
// MirArch1.
struct ConfigWarning {
  const char* name;
  std::string config;
  // The warning lines; "<file>" stands for the configuration file's path.
  std::vector<std::string> warnings;
  const char* archList = "[\"MirArch1\"]";
};

std::ostream& operator<<(std::ostream& out, const ConfigWarning& c) {
  return out << c.name;
}

// The warning expected whenever the file gives Arch1 no "dpe" item.
const char* const NO_DPE = "Arch1 has no DPE in <file> (no [Arch1] section with a \"dpe\" item): nothing of the "
                           "archive is transferred";

// Runs the StartedTest fixture once for each ConfigWarning value below.
class ConfigWarningTest : public StartedTest, public ::testing::WithParamInterface<ConfigWarning> {};

// A file that describes nothing of a listed archive starts like any other: the archive
// left without a DPE is told, and so is a line whose key is none of a record's.
TEST_P(ConfigWarningTest, AListedArchiveWithoutDpesAndAnUnknownKeyAreTold) {
  const ConfigWarning& c = GetParam();
  // man_ArchList is removed and loaded again from the case's archList before the manager is made.
  reloadStoreWithout({"man_ArchList"});
  Platform::store().loadText(std::string("element Mir.Settings.man_ArchList DYNTEXT = ") + c.archList + "\n", "case");
  writeConfig(c.config);
  ManRoot& manager = makeRoot();
  ASSERT_TRUE(manager.connect());
  // Warnings do not stop start-up: startUp() returns Ready in every case.
  EXPECT_EQ(manager.startUp(), ManRoot::Start::Ready);
  std::vector<std::string> expected = c.warnings;
  for (std::string& line : expected) {
    const size_t at = line.find("<file>");
    if (at != std::string::npos) line.replace(at, 6, directory + "/mirelow.cfg");
  }
  // The warning lines must match in number and in order.
  EXPECT_EQ(warnings(), expected);
  EXPECT_FALSE(s_Exit);
}

// In LongLineReadInPieces, "description = " takes 14 characters and the 1009 "d"s fill the line to
// 1023. "dpe = Plant.level" therefore begins the next piece and a second record. In
// LineThatHoldsANul, "dpe = Plant.temp" has 16 characters, so the NUL is character 17. An unknown
// key's warning carries no line number, while a key before the first record carries one.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigWarningTest,
    ::testing::Values(
        ConfigWarning{"EmptySection", "[Arch1]\n", {NO_DPE}},
        ConfigWarning{"CommentOnly", "# no archive yet\n", {NO_DPE}},
        ConfigWarning{"BinaryBytes", "\x7f" "ELF\x02\x01\x01\n\x89PNG\r\n\x1a\n", {NO_DPE}},
        ConfigWarning{"MisspeltDpe",
                      "[Arch1]\ndep = Plant.temp\nname = temp\n",
                      {"<file> [Arch1]: no known key in \"dep = Plant.temp\": the line is ignored",
                       "<file>:3 [Arch1]: no record yet for \"name = temp\" (a record starts at a \"dpe\" item): "
                       "the line is ignored",
                       NO_DPE}},
        ConfigWarning{"UnknownKeyAfterADpe",
                      "[Arch1]\ndpe = Plant.temp\nname = temp\nnmae = \x1b[2J\n",
                      {"<file> [Arch1]: no known key in \"nmae = \\x1B[2J\": the line is ignored"}},
        ConfigWarning{"CommentInASection", "[Arch1]\n# the boiler\ndpe = Plant.temp\nname = temp\n",
                      {"<file> [Arch1]: no known key in \"# the boiler\": the line is ignored"}},
        ConfigWarning{"RecordKeysBeforeTheFirstDpe",
                      "[Arch1]\nname = temp\ndescription = \x1b[2J\ndpe = Plant.temp\nname = temp\n",
                      {"<file>:2 [Arch1]: no record yet for \"name = temp\" (a record starts at a \"dpe\" item): "
                       "the line is ignored",
                       "<file>:3 [Arch1]: no record yet for \"description = \\x1B[2J\" (a record starts at a "
                       "\"dpe\" item): the line is ignored"}},
        // The rest of a long line is read as a line of its own, as the format gives: here
        // a record nobody wrote as one.
        ConfigWarning{"LongLineReadInPieces",
                      "[Arch1]\ndpe = Plant.temp\nname = temp\ndescription = " + std::string(1009, 'd') +
                          "dpe = Plant.level\nname = level\n",
                      {"<file>:4: longer than 1023 characters, read in pieces of 1023, each a line of its own"}},
        // Read up to its NUL, the line names another element than the one written.
        ConfigWarning{"LineThatHoldsANul",
                      "[Arch1]\ndpe = Plant.temp\0ature\nname = temp\n"s,
                      {"<file>:2: a line that is no text (a NUL byte at its character 17)"}},
        ConfigWarning{"ListEntryNotNamedAfterTheManager",
                      "[Arch1]\ndpe = Plant.temp\nname = temp\n",
                      {"Mir Settings.man_ArchList: Arch1 is not named after the manager (Mir<archive>): no "
                       "section of <file> can describe it, nothing of it is transferred"},
                      "[\"MirArch1\", \"Arch1\"]"},
        ConfigWarning{"Described", CONFIG, {}}),
    [](const ::testing::TestParamInfo<ConfigWarning>& info) { return std::string(info.param.name); });

// An empty list of archives is told as such, not as a wrong section.
TEST_F(StartedTest, AnEmptyListOfArchivesIsToldAsSuch) {
  reloadStoreWithout({"man_ArchList"});
  Platform::store().loadText("element Mir.Settings.man_ArchList DYNTEXT = []\n", "case");
  writeConfig(CONFIG);
  ManRoot& manager = makeRoot();
  ASSERT_TRUE(manager.connect());
  // startUp() returns Suspend and writes event 10210 once, and the log names the empty list as the
  // reason.
  EXPECT_EQ(manager.startUp(), ManRoot::Start::Suspend);
  EXPECT_EQ(writtenCodes("Mir.State.ev_MessageOut"), (std::vector<int32_t>{10210}));
  const std::string log = takeLog();
  EXPECT_TRUE(
      contains(log, ") ManRoot::config - wrong [Arch1] config section: Settings.man_ArchList is empty\n"))
      << log;
}

TEST_F(StartedTest, AnUnchangedPathIsNotReadAgainAndAMissingSectionKeepsItsArchive) {
  // config() with the path unchanged returns 0 and does not read the file again. The archive keeps
  // its one record even though the file now holds an empty section.
  ManRoot& manager = started("[Arch1]\ndpe = Plant.temp\nname = temp\n");
  writeConfig("[Arch1]\n");
  EXPECT_EQ(manager.config(), 0);
  ASSERT_EQ(manager.archive("Arch1")->dpes.size(), 1u);

  // empty.cfg has no [Arch1] section at all, so command 10 reading it leaves Arch1 and its record
  // in place.
  writeConfig("", "empty.cfg");
  write("Mir.Settings.man_ConfigPath", TextVar("empty.cfg"));
  commandManager(manager, 10);
  ASSERT_NE(manager.archive("Arch1"), nullptr);
  EXPECT_EQ(manager.archive("Arch1")->dpes.size(), 1u);
}

TEST_F(StartedTest, AReconfiguredArchiveStartsItsRangeAgainFromItsFirstDpe) {
  // A resume index of 1 is stored before start, and it takes effect only when dpeGetRefs(true)
  // reads the references.
  write("MirArch1.Settings.arch_LastDpe", IntegerVar(1));
  ManRoot& manager = started("[Arch1]\ndpe = Plant.temp\nname = temp\ndpe = Plant.level\nname = level\n");
  ManArchive& archive = *manager.archive("Arch1");
  EXPECT_EQ(archive.resumeIndex(), -1) << "not read yet";
  ASSERT_TRUE(archive.dpeGetRefs(true));
  EXPECT_EQ(archive.resumeIndex(), 1);
  // none.cfg has an [Arch1] section without records, so command 10 reconfigures the archive to
  // zero DPEs. Its resume index goes back to -1, and both -1 and a total of 0 are written.
  writeConfig("[Arch1]\n", "none.cfg");
  write("Mir.Settings.man_ConfigPath", TextVar("none.cfg"));
  write("Mir.Settings.man_ShowStatistics", TextVar("1"));
  commandManager(manager, 10);
  EXPECT_EQ(archive.dpes.size(), 0u);
  EXPECT_EQ(archive.resumeIndex(), -1);
  EXPECT_EQ(writtenCodes("MirArch1.Settings.arch_LastDpe"), (std::vector<int32_t>{-1}));
  EXPECT_EQ(writtenCodes("MirArch1.Settings.arch_TotalDpe"), (std::vector<int32_t>{0}));
  EXPECT_TRUE(contains(takeLog(), ") Arch1 has been configured for 0 DPEs\n"));
}

// The fixture's settings as the archive holds them, with the archive's st_StateOut at 10000 after
// start.
TEST_F(StartedTest, TheArchiveFollowsItsSettingsAndReportsItsValueArchive) {
  ManRoot& manager = started();
  ManArchive& archive = *manager.archive("Arch1");
  EXPECT_EQ(archive.sqlPeriod(), 60);
  EXPECT_EQ(archive.maxDpeNumber(), 50);
  EXPECT_EQ(archive.maxValuesGet(), 1000);
  EXPECT_DOUBLE_EQ(archive.maxCpuUsage(), 0.5);
  EXPECT_EQ(archive.dataPath, "/tmp");
  EXPECT_EQ(intValue("MirArch1.State.st_StateOut"), 10000);

  // Only a change is reported.
  EXPECT_TRUE(archive.online(false));
  // A second online(false) with nothing changed also returns true and reports nothing.
  EXPECT_TRUE(archive.online(false));
  // Arch1.state 0 takes the archive off-line. online() returns false, the state is 1200, and event
  // 10215 and the "left on-line state" line each appear once.
  write("Arch1.state", IntegerVar(0));
  deliver();
  EXPECT_FALSE(archive.online(false));
  EXPECT_EQ(archive.state(), 1200);
  // A report of 0 leaves the off-line archive at 1200; one of 1 lifts it to 1000.
  write("Arch1.state", IntegerVar(0));
  deliver();
  EXPECT_EQ(archive.state(), 1200);
  write("Arch1.state", IntegerVar(1));
  deliver();
  EXPECT_EQ(archive.state(), 1000);
  // Only two state writes: the repeated report of 0 wrote nothing.
  EXPECT_EQ(writtenCodes("MirArch1.State.st_StateOut"), (std::vector<int32_t>{1200, 1000}));
  EXPECT_EQ(writtenCodes("MirArch1.State.ev_MessageOut"), (std::vector<int32_t>{10215}));
  EXPECT_TRUE(contains(takeLog(), ") Arch1 left on-line state\n"));
}

TEST_F(StartedTest, AForcedOnlineTestWritesTheStateEvenWhenUnchanged) {
  ManRoot& manager = started();
  ManArchive& archive = *manager.archive("Arch1");
  archive.online(false);
  Platform::clearRequests();
  // online(true) forces the write. Two calls with the state unchanged write 1000 and event 10000
  // twice each, after clearRequests() dropped the writes of the first call.
  archive.online(true);
  archive.online(true);
  EXPECT_EQ(writtenCodes("MirArch1.State.st_StateOut"), (std::vector<int32_t>{1000, 1000}));
  EXPECT_EQ(writtenCodes("MirArch1.State.ev_MessageOut"), (std::vector<int32_t>{10000, 10000}));
  const std::string log = takeLog();
  EXPECT_TRUE(contains(log, "(INFO at 2024.01.15 09:00:")) << log;
  EXPECT_TRUE(contains(log, ") Arch1 entered on-line state\n")) << log;
}

TEST_F(StartedTest, ReferencesAreRepairedAndAHalfCaughtFileSwitchIsRefused) {
  ManRoot& manager = started();
  ManArchive& archive = *manager.archive("Arch1");
  EXPECT_TRUE(archive.dpeGetRefs(false));
  // An arch_LastRefStart of 0 is replaced by 1705200000, equal to the earlier of the two file
  // starts. An end of 43200 is replaced by the platform's current time in seconds.
  write("MirArch1.Settings.arch_LastRefStart", TimeVar(0, 0));
  write("MirArch1.Settings.arch_LastRefEnd", TimeVar(43200, 0));
  EXPECT_TRUE(archive.dpeGetRefs(true));
  EXPECT_EQ(archive.lastRefStart(), 1705200000);
  EXPECT_EQ(archive.lastRefEnd(), PlatformClock::nowMs() / 1000);
  EXPECT_EQ(archive.fileStarts(), (std::vector<int64_t>{1705300000, 1705200000}));
  // Only the end list changed: a switch caught half-way.
  DynVar ends(TIME_VAR);
  ends.append(TimeVar(10, 0));
  ends.append(TimeVar(20, 0));
  // Writing only Arch1.files.endTime makes the next dpeGetRefs(false) return false, and a second
  // call, with nothing changed since, returns true.
  write("Arch1.files.endTime", ends);
  EXPECT_FALSE(archive.dpeGetRefs(false));
  EXPECT_TRUE(archive.dpeGetRefs(false)) << "nothing changed since";
}

// Each command is written to st_CommandIn, delivered and acted on, and mode() takes the command
// value. Commands 10, 20 and 100 write operation modes 210, 220 and 200, while 30 and 40 write
// none. The states go 1010, 1200, 1010 and 1090, and 100 leaves 1090.
TEST_F(StartedTest, ArchiveCommandsSetModeOperationAndState) {
  struct Case {
    int32_t command;
    int32_t operationMode;  // -1: not written
    int32_t state;
  };
  const Case cases[] = {{10, 210, 1010}, {30, -1, 1200}, {20, 220, 1010}, {40, -1, 1090}, {100, 200, 1090}};
  ManRoot& manager = started();
  ManArchive& archive = *manager.archive("Arch1");
  archive.online(false);
  for (const Case& c : cases) {
    // Clears the requests so each case sees only its own operation-mode write.
    Platform::clearRequests();
    write("MirArch1.State.st_CommandIn", IntegerVar(c.command));
    deliver();
    archive.command();
    EXPECT_EQ(archive.mode(), c.command);
    EXPECT_EQ(archive.state(), c.state) << c.command;
    const std::vector<int32_t> modes = writtenCodes("MirArch1.Settings.arch_OperationMode");
    EXPECT_EQ(modes, c.operationMode < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.operationMode})
        << c.command;
  }
}

TEST_F(StartedTest, RangeCommandWithoutRangeFinishesAtOnce) {
  // With the end set to 1705302000, command 10 leaves lastRefEnd() equal to lastRefStart(). The
  // state goes straight to 1090 with nothing read.
  write("MirArch1.Settings.arch_LastRefEnd", TimeVar(1705302000, 0));
  ManRoot& manager = started();
  ManArchive& archive = *manager.archive("Arch1");
  archive.online(false);
  write("MirArch1.State.st_CommandIn", IntegerVar(10));
  deliver();
  archive.command();
  EXPECT_EQ(archive.lastRefEnd(), archive.lastRefStart());
  EXPECT_EQ(archive.state(), 1090);
}

TEST_F(StartedTest, ArchiveCommandsKeepARangeEndTheyDidNotRead) {
  ManRoot& manager = started();
  ManArchive& archive = *manager.archive("Arch1");
  archive.online(false);
  // Writes a command, delivers it and has the archive act on it.
  const auto command = [this, &archive](int32_t value) {
    write("MirArch1.State.st_CommandIn", IntegerVar(value));
    deliver();
    archive.command();
  };
  const auto storedEnd = [this] { return timeSeconds("MirArch1.Settings.arch_LastRefEnd"); };
  // Held at start-up, before any reference was read.
  command(100);
  // A hold before any reference was read leaves the stored end at 1705305600.
  EXPECT_EQ(storedEnd(), 1705305600);
  // A range read to its end, a new end from the operator, then a hold and a range.
  write("MirArch1.Settings.arch_LastRefEnd", TimeVar(1705302000, 0));
  command(10);
  // After 10 read the range to 1705302000, the archive is at 1090.
  ASSERT_EQ(archive.state(), 1090);
  // The operator's new end, 7200 s after 1705302000, must survive the hold and command 10. Neither
  // writes back an end read earlier, and 10 starts a new range at state 1010.
  write("MirArch1.Settings.arch_LastRefEnd", TimeVar(1705309200, 0));
  command(100);
  command(10);
  EXPECT_EQ(storedEnd(), 1705309200);
  EXPECT_EQ(archive.lastRefEnd(), 1705309200);
  EXPECT_EQ(archive.state(), 1010);
}

// The caller raises the archive's event 10212 and stops, as for its other datapoint
// errors.
TEST_F(StartedTest, AnArchiveCommandThatCannotReadTheReferencesFails) {
  // Without arch_LastRefStart, command 100 throws dpeAnswerEx naming the missing element.
  reloadStoreWithout({"arch_LastRefStart"});
  ManArchive& archive = *started().archive("Arch1");
  write("MirArch1.State.st_CommandIn", IntegerVar(100));
  deliver();
  try {
    archive.command();
    // Reached only if command() returns normally.
    ADD_FAILURE() << "no failure";
  } catch (const dpeAnswerEx& ex) {
    EXPECT_STREQ(ex.mess(), "MirArch1.Settings.arch_LastRefStart:_original.._value doesn't exist");
  }
}

TEST_F(StartedTest, AResumeIndexPastTheRecordsIsDroppedWithAWarning) {
  struct Case {
    int32_t stored;
    int32_t kept;
  };
  // With two records, the valid indexes are 0 and 1. Index 1 is kept, 2 and 7 are dropped to -1
  // with a warning, and -1 is kept without one.
  const Case cases[] = {{1, 1}, {2, -1}, {7, -1}, {-1, -1}};
  for (const Case& c : cases) {
    // Written before each started(), which makes a new manager that reads it.
    write("MirArch1.Settings.arch_LastDpe", IntegerVar(c.stored));
    // Two records, as after an edit that dropped the third.
    ManArchive& archive = *started("[Arch1]\ndpe = Plant.temp\nname = temp\ndpe = Plant.level\nname = level\n")
                               .archive("Arch1");
    ASSERT_TRUE(archive.dpeGetRefs(true));
    EXPECT_EQ(archive.resumeIndex(), c.kept) << c.stored;
    EXPECT_EQ(intValue("MirArch1.Settings.arch_LastDpe"), c.kept) << c.stored;
    const std::string log = takeLog();
    // A warning is expected only where the stored value differs from the kept one.
    const bool dropped = c.stored != c.kept;
    EXPECT_EQ(contains(log, "(WARN at "), dropped) << log;
    EXPECT_EQ(contains(log, ") Arch1 Settings.arch_LastDpe: " + std::to_string(c.stored) +
                                " is no resume index below its 2 DPEs: the range is read from its first DPE\n"),
              dropped)
        << log;
  }
}

// Sets s_Hold so the signal cases can see that the abort hook ran.
void noAbort() {
  s_Hold = true;  // marks the call
}

TEST_F(StartedTest, SignalsWriteTheirLineSetTheStopFlagAndAbortWhenFatal) {
  ManRoot& manager = started();
  // With noAbort as the hook, a fatal signal marks s_Hold and leaves the program running.
  ManSignal::setAbort(&noAbort);
  struct Case {
    int sig;
    const char* line;
    bool aborts;
  };
  const Case cases[] = {
      {SIGTERM, ") The manager being terminated by SIGTERM\n", false},
      {SIGINT, ") The manager being terminated by SIGINT\n", false},
      {SIGABRT, ") The manager being terminated by SIGABRT\n", false},
      {SIGSEGV, ") The manager being terminated by SIGSEGV\n", true},
      {SIGFPE, ") The manager being terminated by SIGFPE\n", true},
      {SIGILL, ") The manager being terminated by SIGILL\n", true},
  };
  // Every listed signal sets s_Exit and writes its line, and only SIGSEGV, SIGFPE and SIGILL call
  // the abort hook.
  for (const Case& c : cases) {
    s_Exit = false;
    s_Hold = false;
    manager.signalHandler(c.sig);
    EXPECT_TRUE(s_Exit) << c.line;
    EXPECT_EQ(s_Hold.load(), c.aborts) << c.line;
    EXPECT_TRUE(contains(takeLog(), c.line)) << c.line;
  }
  s_Exit = false;
  // An unknown signal only logs its line and leaves s_Exit unset.
  manager.signalHandler(UNKNOWN_SIGNAL);
  EXPECT_FALSE(s_Exit);
  EXPECT_TRUE(contains(takeLog(), ") The manager has got an unknown signal\n"));
  // The hook is reset so that later tests do not keep it.
  ManSignal::setAbort(nullptr);
}

}  // namespace
