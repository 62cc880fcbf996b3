/*
 * Gives each test a clean platform: a virtual clock, a fresh temporary directory holding an empty
 * configuration file, and a data store loaded from the STORE text. SetUp also binds the manager's
 * wall clock to steppedNowMs and starts capturing stdout. Tests build the manager with makeRoot or
 * started, drive it with write, deliver and commandManager, and inspect results through the store
 * readers. takeLog drains the captured output, and TearDown prints whatever is left only when the
 * test failed. TearDown destroys the manager before resetting the platform and clock it depends
 * on.
 */
#include "MirelowFixture.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ArchiveAnswer.hxx"
#include "DpStore.hxx"
#include "FloatVar.hxx"
#include "FreshDirectory.hxx"
#include "IntegerVar.hxx"
#include "ManClock.h"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "Resources.hxx"
#include "TimeVar.hxx"
#include "dpeAnswer.h"

namespace {

// 2024-01-15 09:00:00 UTC.
constexpr int64_t START_MS = 1705309200000;

// Each line is one store entry: an element with its type and value, a format or an alias.
// reloadStoreWithout filters this text by whole line, so editing a line here changes what both
// SetUp and that method load.
const char* const STORE = R"(
element Mir.Settings.man_ConfigPath TEXT = "mirelow.cfg"
element Mir.Settings.man_ArchList DYNTEXT = ["MirArch1", "MirArch2"]
element Mir.Settings.tcp_LocalHost TEXT = "localhost"
element Mir.Settings.tcp_RemoteHostList DYNTEXT = ["h1", "h2"]
element Mir.Settings.tcp_RemotePortList DYNINT = [1001, 1002]
element Mir.Settings.tcp_RemoteHost TEXT = "single"
element Mir.Settings.tcp_RemotePort INT = 999
element Mir.Settings.man_ShowStatistics TEXT = "0"
element Mir.Settings.man_NumPeriod INT = 5
element Mir.Settings.man_WildChars TEXT = "*?"
element Mir.Settings.man_MilliResol INT = 3
element Mir.Settings.tcp_FileSize INT = 0
element Mir.Settings.tcp_DataSchema DYNTEXT = ["d1", "d2"]
element Mir.Settings.tcp_MetadataSchema DYNTEXT = ["m1"]
element Mir.Settings.tcp_DataPath TEXT = "/data"
element Mir.Settings.tcp_MetadataPath TEXT = "/meta"
element Mir.Settings.tcp_Timeout INT = 20
element Mir.Settings.sql_DataAttributes TEXT = "_original.._value"
element Mir.Settings.sql_Timeout INT = 10
element Mir.Settings.sql_BehindBackup INT = 30
element Mir.Settings.sql_BehindQuery INT = 30
element Mir.Settings.tcp_MaxSendTime INT = 5
element Mir.Settings.man_Num INT = 0
element Mir.State.st_CommandIn INT = 0
element Mir.State.st_StateOut INT = 0
element Mir.State.ev_MessageOut INT = 0
element _DataManager.Backup.Status INT = 0
element MirArch1.Settings.arch_DataPath TEXT = "/tmp"
element MirArch1.Settings.arch_MaxCpuUsage FLOAT = 0.5
element MirArch1.Settings.sql_Period INT = 60
element MirArch1.Settings.sql_AlwaysUsePeriod BIT = false
element MirArch1.Settings.sql_MaxDpeNumber INT = 50
element MirArch1.Settings.arch_OperationMode INT = 0
element MirArch1.Settings.arch_LastRefStart TIME = 1705302000000
element MirArch1.Settings.arch_LastRefEnd TIME = 1705305600000
element MirArch1.Settings.arch_LastDpe INT = 7
element MirArch1.Settings.arch_TotalDpe INT = 0
element MirArch1.State.st_CommandIn INT = 0
element MirArch1.State.st_StateOut INT = 0
element MirArch1.State.ev_MessageOut INT = 0
element Arch1.state INT = 1
element Arch1.action.fileSwitch.progress INT = 0
element Arch1.size.maxDpElGet INT = 100
element Arch1.size.maxValuesGet INT = 1000
element Arch1.files.startTime DYNTIME = [1705300000000, 1705200000000]
element Arch1.files.endTime DYNTIME = [0, 1705299999000]
element Plant.temp FLOAT = 21.5
element Plant.level FLOAT = 2.5
element Plant.rec.leaf INT = 1
format Plant.temp "%10.20F"
alias Plant.level LevelAlias
)";

// The manager's wall clock: the platform's virtual time, set off by a step from the
// time the step is due.
std::atomic<int64_t> g_stepMs{0};
// The step applies from this virtual time onwards. With both values zero, steppedNowMs returns the
// platform time unchanged.
std::atomic<int64_t> g_stepAtMs{0};

// Example: after stepWallClock(5000, 1000), a platform time of 999 gives 999 and a time of 1000
// gives 6000.
int64_t steppedNowMs() {
  const int64_t now = PlatformClock::nowMs();
  return now >= g_stepAtMs ? now + g_stepMs : now;
}

}  // namespace

// Answers every request with a single-row table for Plant.other, a name absent from STORE, with
// value 1 in the same column as sql_DataAttributes.
DpReaction rowOfAnotherDpe() {
  return DpReaction::answer([](const DpRequest&, DpMsgAnswer& answer) {
    ArchiveTable table({"_original.._value"});
    const FloatVar value(1);
    table.addRow("Plant.other", {&value});
    table.appendTo(answer.appendGroup());
  });
}

void MirelowTest::SetUp() {
  Platform::reset();
  Resources::reset();
  PlatformClock::useVirtual(START_MS);
  g_stepMs = 0;
  g_stepAtMs = 0;
  bindSteppedWallClock();
  // ASSERT stops SetUp here if no directory was made, so the store and resources stay unloaded.
  directory = freshDirectory("mirelow_test_");
  ASSERT_FALSE(directory.empty());
  Platform::store().loadText(STORE, "store");
  // A platform configuration file of the test's own, empty.
  const std::string config = directory + "/config";
  // The temporary stream creates or truncates the file and closes it at the end of the statement.
  std::ofstream{config};
  beginResources(directory, config);
  // g_rootLibrary is set again by each makeRoot call.
  g_rootManDpe = "Mir";
  g_rootAuthor = DEFAULT_AUTHOR;
  g_rootLibrary = PLUGIN;
  s_Exit = false;
  s_Hold = false;
  // Capture stays open until TearDown; takeLog restarts it after each take.
  testing::internal::CaptureStdout();
}

void MirelowTest::beginResources(const std::string& project, const std::string& config) {
  // The project directory is put in front of the configuration path.
  std::vector<std::string> texts = {"Mirelow", "-path", project + "/"};
  if (!config.empty()) texts.insert(texts.end(), {"-config", config});
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(texts.size());
  Resources::begin(argc, argv.data());
}

void MirelowTest::reloadStoreWithout(std::initializer_list<std::string> without) {
  std::istringstream lines(STORE);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    // A line is dropped if it contains any part as a substring. For example, "Arch1.Settings" also
    // drops every MirArch1.Settings line.
    const bool dropped = std::any_of(without.begin(), without.end(),
                                     [&line](const std::string& part) { return line.find(part) != std::string::npos; });
    if (!dropped) kept += line + "\n";
  }
  // Clearing first ensures that dropped elements do not survive from the earlier load.
  Platform::store().clear();
  Platform::store().loadText(kept, "store");
}

void MirelowTest::TearDown() {
  // The manager goes first, while the platform and resources it uses still exist.
  root.reset();
  // The test's own failure lines were captured with the log since its last take.
  const std::string rest = testing::internal::GetCapturedStdout();
  if (HasFailure()) std::fprintf(stderr, "%s", rest.c_str());
  Platform::reset();
  Resources::reset();
  ManClock::bind(nullptr);
  PlatformClock::useSystem();
  s_Exit = false;
  s_Hold = false;
  std::error_code ignored;
  // The error_code overload keeps a missing or empty directory path from throwing during teardown.
  std::filesystem::remove_all(std::filesystem::u8path(directory), ignored);
}

ManRoot& MirelowTest::makeRoot(const char* library) {
  root.reset();
  // A null library restores PLUGIN. The old root is destroyed before the global changes.
  g_rootLibrary = library == nullptr ? PLUGIN : library;
  root = std::make_unique<ManRoot>();
  return *root;
}

// EXPECT rather than ASSERT lets the test continue with a manager that failed to start. The
// startup log is shown only on failure and is otherwise discarded. Clearing requests leaves the
// test seeing only what the manager asks for after startup.
ManRoot& MirelowTest::started(const std::string& config) {
  writeConfig(config);
  ManRoot& manager = makeRoot();
  EXPECT_TRUE(manager.connect());
  EXPECT_EQ(manager.startUp(), ManRoot::Start::Ready);
  const std::string log = takeLog();
  if (HasFailure()) std::fprintf(stderr, "%s", log.c_str());
  Platform::clearRequests();
  return manager;
}

// The command arrives as another manager's write and must be delivered before manager.command()
// handles it.
void MirelowTest::commandManager(ManRoot& manager, int32_t command) {
  write("Mir.State.st_CommandIn", IntegerVar(command));
  deliver();
  manager.command();
}

// Needs a root from makeRoot. The result has the form host:port and uses the manager's own fields,
// not the store.
std::string MirelowTest::remoteAddress() const {
  return root->tcp_RemoteHost.str() + ":" + std::to_string(root->tcp_RemotePort);
}

std::string MirelowTest::takeLog() {
  std::string text = testing::internal::GetCapturedStdout();
  testing::internal::CaptureStdout();
  return text;
}

void MirelowTest::writeConfig(const std::string& text, const char* name) {
  writeFile(directory + "/" + name, text);
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream(std::filesystem::u8path(path)) << text;
}

// Returns every value that Platform recorded as set on the element, in its order. Each value is
// cast to IntegerVar.
std::vector<int32_t> MirelowTest::writtenCodes(const char* name) const {
  DpIdentifier id;
  Platform::store().getId(name, id);
  std::vector<int32_t> codes;
  for (const auto& value : Platform::valuesSet(id))
    codes.push_back(static_cast<const IntegerVar&>(*value).getValue());
  return codes;
}

int32_t MirelowTest::intValue(const char* name) const {
  auto value = Platform::store().read(name);
  return static_cast<const IntegerVar&>(*value).getValue();
}

// Whole seconds of a TIME element; the cast assumes that type.
int64_t MirelowTest::timeSeconds(const char* name) const {
  auto value = Platform::store().read(name);
  return static_cast<const TimeVar&>(*value).getSeconds();
}

void MirelowTest::write(const char* name, const Variable& value) {
  Platform::writeAsOtherManager(name, value);
}

void MirelowTest::stepWallClock(int64_t ms, int64_t atMs) {
  // Read on both sides, so that the steady clock loses no time to a step made now.
  steadyTimeMs();
  // atMs is compared with the virtual platform time, not with the stepped time.
  g_stepAtMs = atMs;
  g_stepMs = ms;
  steadyTimeMs();
}

void MirelowTest::bindSteppedWallClock() {
  ManClock::bind(&steppedNowMs);
}

void MirelowTest::deliver() {
  // commandManager relies on this between its write and manager.command().
  dpeAnswer::Dispatch(10);
}
