// Settings whose values cannot be meant are told with the archive (or the manager's
// datapoint), the setting and the value; usable values pass without a word.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "BitVar.hxx"
#include "DynVar.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "ManGlobals.h"
#include "ManSettingWarning.h"
#include "ManTimeText.h"
#include "Platform.hxx"
#include "StartedFixture.h"
#include "TimeVar.hxx"

namespace {

// 2024-01-15 07:00:00 UTC, the store's arch_LastRefStart.
constexpr int64_t REF_START = 1705302000;

// One row of the parameterised test below. The test writes the element (skipped when it is null),
// delivers it, applies the manager command and then the archive command (each skipped when 0),
// compares the warnings after placeholder substitution and finally runs check.
struct WarningCase {
  const char* name;
  const char* element;  // written as the operator writes it; null: nothing
  // Held through a pointer so that one table can carry any of the store's value types (IntegerVar,
  // FloatVar, TimeVar, DynVar). It is dereferenced only when element is set, so rows without a
  // write leave it null.
  std::shared_ptr<Variable> value;
  int32_t managerCommand;  // applied after the write; 0: none
  int32_t archiveCommand;  // the same for the archive
  // The warning lines, after the time; "<start>" and "<start - 1 h>" stand for local times.
  std::vector<std::string> warnings;
  std::function<void(ManRoot&)> check;  // what became of the value
};

// Prints only the case's name, so gtest names the failing parameter in its messages instead of
// printing the struct's bytes.
std::ostream& operator<<(std::ostream& out, const WarningCase& c) {
  return out << c.name;
}

// Builds an integer list as the tcp_RemotePortList element holds it, keeping the order given.
// Entry i pairs with host i, so ports({1001, 70000}) refuses the second port and leaves out its
// host h2.
std::shared_ptr<Variable> ports(std::initializer_list<int32_t> values) {
  auto list = std::make_shared<DynVar>(INTEGER_VAR);
  for (int32_t value : values) list->append(IntegerVar(value));
  return list;
}

// Replaces only the first match and leaves text without the placeholder untouched. "<start>" is
// not a substring of "<start - 1 h>", so a line holding the latter is not touched by the former.
void replace(std::string& text, const std::string& placeholder, const std::string& by) {
  const size_t at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), by);
}

// Needs a manager whose configuration has an [Arch1] section, since the returned pointer is
// dereferenced unchecked.
ManArchive& arch1(ManRoot& manager) {
  return *manager.archive("Arch1");
}

// Gives each case the StartedTest helpers (write, deliver, started, warnings, takeLog) and a
// WarningCase parameter. The TEST_F cases below use the same fixture and ignore the parameter.
class SettingWarningTest : public StartedTest, public ::testing::WithParamInterface<WarningCase> {};

TEST_P(SettingWarningTest, TellsTheArchiveTheSettingAndTheValue) {
  const WarningCase& c = GetParam();
  // No range in progress: a resume index past the records would be warned of.
  write("MirArch1.Settings.arch_LastDpe", IntegerVar(-1));
  // The write above goes into the store before start-up, so the manager reads it as its initial
  // value.
  ManRoot& manager = started();
  ManArchive& archive = arch1(manager);
  archive.online(false);
  // Clears what start-up logged, so warnings() below holds only the lines this case provokes.
  takeLog();
  if (c.element != nullptr) {
    write(c.element, *c.value);
    // A write reaches the manager's handlers only when it is delivered. Without this, the commands
    // below would act on the old value.
    deliver();
  }
  // Runs after the write so that a command can read it. For example, PortBeyondTheLast writes
  // {1001, 70000} and then command 10 reads the list, refusing 70000.
  if (c.managerCommand != 0) commandManager(manager, c.managerCommand);
  // An archive command is written to its st_CommandIn, delivered, and only then carried out by
  // command(). RangeEndBeforeItsStart writes an end one hour before the start, and command 10 then
  // sets the end to the start.
  if (c.archiveCommand != 0) {
    write("MirArch1.State.st_CommandIn", IntegerVar(c.archiveCommand));
    deliver();
    archive.command();
  }
  // The archive's settings come again with every change of another of its elements.
  write("MirArch1.Settings.sql_AlwaysUsePeriod", BitVar(true));
  // Delivers the sql_AlwaysUsePeriod write, so the archive's settings arrive once more after the
  // case's own steps.
  deliver();
  // A copy, since the case is const and its placeholders are replaced in place.
  std::vector<std::string> expected = c.warnings;
  for (std::string& line : expected) {
    // REF_START - 3600 is the range start less one hour, written in the same local-time text the
    // warning uses.
    replace(line, "<start - 1 h>", ManTimeText::seconds(REF_START - 3600).str());
    replace(line, "<start>", ManTimeText::seconds(REF_START).str());
  }
  // Exact equality, so order and count matter: a list with no lines means the value passed without
  // a word, and a repeated line would fail.
  EXPECT_EQ(warnings(), expected);
  // No warning may stop the manager.
  EXPECT_FALSE(s_Exit);
  // Runs after every delivery, so it sees the value as it finally stands.
  c.check(manager);
}

// A refused value is told once, and again after a usable one.
TEST_F(SettingWarningTest, ARefusedValueIsToldAgainAfterAUsableOne) {
  ManArchive& archive = arch1(started());
  // Refused, usable, refused: the first -1 is told with the default 0.5 it keeps. The 0.7 is taken
  // silently, and the second -1 is told again, now keeping 0.7.
  for (double share : {-1.0, 0.7, -1.0}) {
    write("MirArch1.Settings.arch_MaxCpuUsage", FloatVar(share));
    deliver();
  }
  // The text shared by both warnings; only the value it "stays" differs.
  const std::string refused = "Arch1 Settings.arch_MaxCpuUsage: -1 is not a share of time above 0 and up to 1 and ";
  EXPECT_EQ(warnings(), (std::vector<std::string>{refused + "is refused; it stays 0.5",
                                                  refused + "is refused; it stays 0.7"}));
  // Exact comparison holds because 0.7 is stored as the same double that was written.
  EXPECT_EQ(archive.maxCpuUsage(), 0.7);
}

// Each setting refused is told again once a usable value came between.
TEST_F(SettingWarningTest, EveryRefusedSettingIsToldAgainAfterAUsableValue) {
  // One setting with a value it refuses, a value it takes, and the prefix of its warning.
  struct Retold {
    const char* element;
    int32_t refused;
    int32_t usable;
    std::string told;  // the start of its warning
  };
  // Three archive settings and one manager setting, each refused at 0 or below, except
  // arch_OperationMode, which refuses 77.
  const Retold cases[] = {
      {"MirArch1.Settings.sql_MaxDpeNumber", 0, 7, "Arch1 Settings.sql_MaxDpeNumber: 0 "},
      {"MirArch1.Settings.sql_Period", -60, 30, "Arch1 Settings.sql_Period: -60 "},
      {"MirArch1.Settings.arch_OperationMode", 77, 210, "Arch1 Settings.arch_OperationMode: 77 "},
      {"Mir.Settings.man_NumPeriod", 0, 5, "Mir Settings.man_NumPeriod: 0 "},
  };
  started();
  // Clears the start-up log, so only the writes in the loop are counted.
  takeLog();
  for (const Retold& c : cases) {
    // Refused, usable, refused: the second refusal must be told again because a usable value came
    // between.
    for (int32_t value : {c.refused, c.usable, c.refused}) {
      write(c.element, IntegerVar(value));
      deliver();
    }
    size_t told = 0;
    // Counts the lines that begin with this element's prefix. The prefix holds the element and the
    // refused value, so lines told about the other settings never match.
    for (const std::string& line : warnings()) told += line.compare(0, c.told.size(), c.told) == 0 ? 1 : 0;
    // Two: one for each refused write; the usable write in between adds none.
    EXPECT_EQ(told, 2u) << c.element;
  }
}

// Commands, each cleared with 0 after it, the operation modes they write, and the mode
// back at 0, that of an archive before any command.
TEST_F(SettingWarningTest, CommandsClearedAndTheOperationModesTheyWriteAreNoWarning) {
  // Written before start-up as in the parameterised test, so no range in progress is warned of.
  write("MirArch1.Settings.arch_LastDpe", IntegerVar(-1));
  ManRoot& manager = started();
  ManArchive& archive = arch1(manager);
  archive.online(false);
  // Manager command 100 holds the manager (see ManagerCommandHold), and the 0 after it clears the
  // command.
  commandManager(manager, 100);
  commandManager(manager, 0);
  // Each archive command, and the 0 clearing it, is delivered and carried out before the next is
  // written.
  for (int32_t command : {20, 0, 100, 0}) {
    write("MirArch1.State.st_CommandIn", IntegerVar(command));
    deliver();
    archive.command();
  }
  // An operator writing 0 sets the mode an archive has before any command, and that is told as
  // nothing.
  write("MirArch1.Settings.arch_OperationMode", IntegerVar(0));
  deliver();
  // Neither the commands, their clearing 0s, the modes they write, nor the mode 0 produce a line.
  EXPECT_EQ(warnings(), std::vector<std::string>{});
  EXPECT_FALSE(s_Exit);
}

// An operation mode of an operator changes nothing, so no archive state either: an archive
// that a range command suspended on a file switch caught half-way stays suspended.
TEST_F(SettingWarningTest, AnOperationModeOfTheOperatorLeavesASuspendedArchiveSuspended) {
  ManArchive& archive = arch1(started());
  archive.online(false);
  // The references must be read before a range command can run.
  ASSERT_TRUE(archive.dpeGetRefs(false));
  DynVar ends(TIME_VAR);
  ends.append(TimeVar(10, 0));
  ends.append(TimeVar(20, 0));
  // Two end times in the archive's files list, which the range command meets on its way.
  write("Arch1.files.endTime", ends);
  write("MirArch1.State.st_CommandIn", IntegerVar(10));
  deliver();
  archive.command();
  // The state command 10 reaches with these end times; the rest of the test checks that the
  // operator's mode leaves it unchanged.
  ASSERT_EQ(archive.state(), 1200);
  // Drops what the command logged, so only the mode's warning is compared.
  takeLog();
  write("MirArch1.Settings.arch_OperationMode", IntegerVar(77));
  deliver();
  // Still the state from before the write: the value 77 is told but acted on in no way.
  EXPECT_EQ(archive.state(), 1200);
  EXPECT_EQ(warnings(), (std::vector<std::string>{"Arch1 Settings.arch_OperationMode: 77 is no operation mode and "
                                                  "changes nothing: the commands in State.st_CommandIn set it"}));
}

// An operation mode the store holds at start is told as one written later is: once.
TEST_F(SettingWarningTest, AnOperationModeHeldAtStartIsTold) {
  // Placed in the store before the manager exists, so start-up reads 77 as its initial value.
  write("MirArch1.Settings.arch_OperationMode", IntegerVar(77));
  writeConfig(CONFIG);
  ManRoot& manager = makeRoot();
  ASSERT_TRUE(manager.connect());
  ASSERT_EQ(manager.startUp(), ManRoot::Start::Ready);
  // Delivers what start-up connected, which is when the value held at start is told.
  deliver();
  // The list names an archive the file does not describe.
  EXPECT_EQ(warnings(), (std::vector<std::string>{"Arch1 Settings.arch_OperationMode: 77 is no operation mode and "
                                                  "changes nothing: the commands in State.st_CommandIn set it",
                                                  "Arch2 has no DPE in " + directory +
                                                      "/mirelow.cfg (no [Arch2] section with a \"dpe\" item): "
                                                      "nothing of the archive is transferred"}));
  // The same 77 written again is no new value, so nothing is told a second time.
  write("MirArch1.Settings.arch_OperationMode", IntegerVar(77));
  deliver();
  EXPECT_EQ(warnings(), std::vector<std::string>{});
  // The operator's 77 was never taken as the archive's mode.
  EXPECT_EQ(arch1(manager).mode(), 0);
}

// The operation mode is followed only to tell an operator's value: a connect of it that
// the platform refuses or never answers costs the archive nothing else, as a missing
// element does not.
TEST_F(SettingWarningTest, AnOperationModeThatCannotBeConnectedIsNotFollowed) {
  // Runs the whole start-up once with the connect refused and once with it never answered.
  for (const DpReaction& reaction : {DpReaction::refuse(), DpReaction::silence()}) {
    // Labels every failure with the reaction in force.
    SCOPED_TRACE(reaction.kind);
    write("MirArch1.Settings.arch_OperationMode", IntegerVar(77));
    write("MirArch1.Settings.arch_LastDpe", IntegerVar(-1));
    writeConfig(CONFIG);
    ManRoot& manager = makeRoot();
    ASSERT_TRUE(manager.connect());
    // The manager's settings, the archive's, then its operation mode.
    Platform::script(DpRequestKind::Connect, DpReaction::deliver());
    Platform::script(DpRequestKind::Connect, DpReaction::deliver());
    Platform::script(DpRequestKind::Connect, reaction);
    // Start-up still completes, and the manager does not stop.
    EXPECT_EQ(manager.startUp(), ManRoot::Start::Ready);
    EXPECT_FALSE(s_Exit);
    ManArchive* archive = manager.archive("Arch1");
    ASSERT_NE(archive, nullptr);
    // The archive is still built with its DPEs.
    EXPECT_EQ(archive->dpes.size(), 2u);
    const std::string log = takeLog();
    // The failed connect is told in one line naming the element. The next check shows that it is
    // not logged at error level.
    EXPECT_TRUE(contains(log, ") Arch1 Settings.arch_OperationMode is not followed: dpeAnswer::connect - ")) << log;
    EXPECT_FALSE(contains(log, "(ERRO at ")) << log;
    // The archive's settings are followed, and its commands write the mode.
    write("MirArch1.Settings.sql_MaxDpeNumber", IntegerVar(7));
    deliver();
    EXPECT_EQ(archive->maxDpeNumber(), 7);
    archive->online(false);
    // Command 10 still writes its operation mode (210) to the element, although the element is not
    // followed.
    write("MirArch1.State.st_CommandIn", IntegerVar(10));
    deliver();
    archive->command();
    EXPECT_EQ(archive->state(), 1010);
    EXPECT_EQ(intValue("MirArch1.Settings.arch_OperationMode"), 210);
    EXPECT_EQ(warnings(), std::vector<std::string>{});
    // Destroys the manager before the check, so no platform answer object may outlive it, whether
    // its connect was refused or never answered.
    root.reset();
    EXPECT_TRUE(Platform::forgottenAnswerObjects().empty());
    // Resets the platform, the store and the exit flag, so the next reaction starts from the same
    // state as the first.
    Platform::reset();
    reloadStoreWithout({});
    s_Exit = false;
    // The failures above went into the captured log.
    if (HasFailure()) std::fprintf(stderr, "%s", takeLog().c_str());
  }
}

// Whatever the value, its text reads back as it, takes at most 31 characters, writes no
// "+" in an exponent and no point without digits after it; values from all exponents,
// and the powers of ten.
TEST(SettingWarningNumberTest, ARealValueIsToldInATextThatReadsBackAsIt) {
  std::vector<double> values;
  // A fixed seed, so every run checks the same 100000 values.
  std::mt19937_64 bits(59);
  while (values.size() < 100000) {
    const uint64_t pattern = bits();
    double value;
    // Reads 64 random bits as a double, which reaches every exponent. Non-finite patterns
    // (infinities and NaNs) are skipped.
    std::memcpy(&value, &pattern, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
  }
  for (int exponent = -323; exponent <= 308; ++exponent) {
    // strtod gives the double nearest to each power of ten, from the subnormal 1e-323 up to 1e308;
    // both signs are checked.
    const double power = std::strtod(("1e" + std::to_string(exponent)).c_str(), nullptr);
    values.insert(values.end(), {power, -power});
  }
  // Edge values: both zeros, the smallest subnormal, the largest finite double, 0.1 (not exactly
  // representable) and an integer beyond 2^53.
  values.insert(values.end(), {0.0, -0.0, 5e-324, 1.7976931348623157e308, 0.1, 123456789012345678.0});
  size_t wrong = 0;
  for (const double value : values) {
    const std::string text = ManSettingWarning::number(value).str();
    double read = 0;
    // from_chars parses the text as a double, independent of the locale.
    const std::from_chars_result end = std::from_chars(text.data(), text.data() + text.size(), read);
    // The whole text must be consumed, and the result must match bit for bit, so -0.0 printed as
    // "0" would fail.
    const bool readsBack = end.ec == std::errc() && end.ptr == text.data() + text.size() &&
                           std::memcmp(&read, &value, sizeof read) == 0;
    // Fails on a text longer than 31 characters, on any '+', on a trailing point, and on a point
    // directly before the exponent.
    if (!readsBack || text.size() > 31 || text.find('+') != std::string::npos || text.back() == '.' ||
        text.find(".e") != std::string::npos) {
      // Only the first five failures are reported, with the exact value in hexadecimal float form;
      // the count below still covers all of them.
      if (++wrong <= 5) ADD_FAILURE() << text << " for " << std::hexfloat << value;
    }
  }
  EXPECT_EQ(wrong, 0u);
}

// Each case is named by its name field through the final lambda, so names must be unique
// identifiers. Cases whose warning list is empty show the usable values that pass silently.
INSTANTIATE_TEST_SUITE_P(
    Settings, SettingWarningTest,
    ::testing::Values(
        WarningCase{"ManagerCommandUnknown", nullptr, nullptr, 12345, 0,
                    {"Mir State.st_CommandIn: 12345 is no command; nothing is done"},
                    [](ManRoot& manager) {
                      // An unknown command is still recorded as the last one, yet it does not set
                      // the hold that command 100 sets.
                      EXPECT_EQ(manager.lastCommand(), 12345);
                      EXPECT_FALSE(s_Hold);
                    }},
        WarningCase{"ManagerCommandHold", nullptr, nullptr, 100, 0, {},
                    [](ManRoot&) { EXPECT_TRUE(s_Hold); }},
        WarningCase{"ArchiveCommandUnknown", nullptr, nullptr, 0, 12345,
                    {"Arch1 State.st_CommandIn: 12345 is no command; the archive is not gathered"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).mode(), 12345); }},
        WarningCase{"ArchiveCommandsWriteTheirOperationMode", nullptr, nullptr, 0, 10, {},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).state(), 1010); }},
        WarningCase{"RangeEndBeforeItsStart", "MirArch1.Settings.arch_LastRefEnd",
                    std::make_shared<TimeVar>(REF_START - 3600, 0), 0, 10,
                    {"Arch1 Settings.arch_LastRefEnd: <start - 1 h> is before Settings.arch_LastRefStart "
                     "<start>; it is set to the start: the range is empty"},
                    [](ManRoot& manager) {
                      // The end is set to the start, as the warning says, and the empty range
                      // gives the same state as an end written equal to the start.
                      EXPECT_EQ(arch1(manager).lastRefEnd(), REF_START);
                      EXPECT_EQ(arch1(manager).state(), 1090);
                    }},
        WarningCase{"RangeEndAtItsStart", "MirArch1.Settings.arch_LastRefEnd",
                    std::make_shared<TimeVar>(REF_START, 0), 0, 10, {},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).state(), 1090); }},
        WarningCase{"OperationModeOfTheOperator", "MirArch1.Settings.arch_OperationMode",
                    std::make_shared<IntegerVar>(77), 0, 0,
                    {"Arch1 Settings.arch_OperationMode: 77 is no operation mode and changes nothing: the "
                     "commands in State.st_CommandIn set it"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).mode(), 0); }},
        WarningCase{"CpuShareNegative", "MirArch1.Settings.arch_MaxCpuUsage",
                    std::make_shared<FloatVar>(-1), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: -1 is not a share of time above 0 and up to 1 and is "
                     "refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        WarningCase{"CpuShareZero", "MirArch1.Settings.arch_MaxCpuUsage",
                    std::make_shared<FloatVar>(0), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: 0 is not a share of time above 0 and up to 1 and is "
                     "refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        WarningCase{"CpuShareAboveOne", "MirArch1.Settings.arch_MaxCpuUsage",
                    std::make_shared<FloatVar>(1.5), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: 1.5 is not a share of time above 0 and up to 1 and is "
                     "refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        // Told as written, not rounded to six digits ("1 is not a share").
        WarningCase{"CpuShareJustAboveOne", "MirArch1.Settings.arch_MaxCpuUsage",
                    std::make_shared<FloatVar>(1.000001), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: 1.000001 is not a share of time above 0 and up to 1 and "
                     "is refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        WarningCase{"CpuShareNextAboveOne", "MirArch1.Settings.arch_MaxCpuUsage",
                    std::make_shared<FloatVar>(1.0000000000000002), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: 1.0000000000000002 is not a share of time above 0 and up "
                     "to 1 and is refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        // Without an exponent, as an operator writes it.
        WarningCase{"CpuShareTinyNegative", "MirArch1.Settings.arch_MaxCpuUsage",
                    std::make_shared<FloatVar>(-0.000001), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: -0.000001 is not a share of time above 0 and up to 1 and "
                     "is refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        // Beyond 31 characters with the exponent as it is written in the store file.
        WarningCase{"CpuShareHuge", "MirArch1.Settings.arch_MaxCpuUsage", std::make_shared<FloatVar>(-1e300), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: -1e300 is not a share of time above 0 and up to 1 and "
                     "is refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        WarningCase{"CpuShareLargestPowerOfTen", "MirArch1.Settings.arch_MaxCpuUsage", std::make_shared<FloatVar>(1e308), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: 1e308 is not a share of time above 0 and up to 1 and "
                     "is refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        WarningCase{"CpuShareLargest", "MirArch1.Settings.arch_MaxCpuUsage", std::make_shared<FloatVar>(1.7976931348623157e308), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: 1.7976931348623157e308 is not a share of time above 0 and up to 1 and "
                     "is refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        WarningCase{"CpuShareTinyNegativeBeyondTheDigits", "MirArch1.Settings.arch_MaxCpuUsage", std::make_shared<FloatVar>(-1.5e-300), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: -1.5e-300 is not a share of time above 0 and up to 1 and "
                     "is refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        WarningCase{"CpuShareInfinite", "MirArch1.Settings.arch_MaxCpuUsage",
                    std::make_shared<FloatVar>(std::numeric_limits<double>::infinity()), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: inf is not a share of time above 0 and up to 1 and is "
                     "refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        // Up to 31 characters the shortest digits without an exponent, never the double's exact
        // digits (1e23 is 99999999999999991611392).
        WarningCase{"CpuShareTenToThe23", "MirArch1.Settings.arch_MaxCpuUsage", std::make_shared<FloatVar>(1e23), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: 100000000000000000000000 is not a share of time above 0 and up to 1 and "
                     "is refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        WarningCase{"CpuShareThirtyOneCharacters", "MirArch1.Settings.arch_MaxCpuUsage", std::make_shared<FloatVar>(1e30), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: 1000000000000000000000000000000 is not a share of time above 0 and up to 1 and "
                     "is refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        WarningCase{"CpuShareThirtyTwoCharacters", "MirArch1.Settings.arch_MaxCpuUsage", std::make_shared<FloatVar>(1e31), 0, 0,
                    {"Arch1 Settings.arch_MaxCpuUsage: 1e31 is not a share of time above 0 and up to 1 and "
                     "is refused; it stays 0.5"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 0.5); }},
        WarningCase{"CpuShareWhole", "MirArch1.Settings.arch_MaxCpuUsage",
                    std::make_shared<FloatVar>(1), 0, 0, {},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxCpuUsage(), 1.0); }},
        WarningCase{"DpesPerQueryZero", "MirArch1.Settings.sql_MaxDpeNumber",
                    std::make_shared<IntegerVar>(0), 0, 0,
                    {"Arch1 Settings.sql_MaxDpeNumber: 0 is no number of DPEs per query and is refused; it "
                     "stays 50"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxDpeNumber(), 50); }},
        WarningCase{"DpesPerQueryNegative", "MirArch1.Settings.sql_MaxDpeNumber",
                    std::make_shared<IntegerVar>(-3), 0, 0,
                    {"Arch1 Settings.sql_MaxDpeNumber: -3 is no number of DPEs per query and is refused; it "
                     "stays 50"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxDpeNumber(), 50); }},
        WarningCase{"DpesPerQueryOne", "MirArch1.Settings.sql_MaxDpeNumber",
                    std::make_shared<IntegerVar>(1), 0, 0, {},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).maxDpeNumber(), 1); }},
        WarningCase{"PeriodNegative", "MirArch1.Settings.sql_Period", std::make_shared<IntegerVar>(-60), 0, 0,
                    {"Arch1 Settings.sql_Period: -60 is negative and is refused; it stays 60"},
                    [](ManRoot& manager) { EXPECT_EQ(arch1(manager).sqlPeriod(), 60); }},
        // Taken as they stand, with what they then mean.
        WarningCase{"HeartbeatPeriodZero", "Mir.Settings.man_NumPeriod", std::make_shared<IntegerVar>(0), 0, 0,
                    {"Mir Settings.man_NumPeriod: 0 is no period above 0 s; Settings.man_Num is written at every "
                     "look, up to every 10 ms"},
                    [](ManRoot& manager) { EXPECT_EQ(manager.numPeriod(), 0); }},
        WarningCase{"HeartbeatPeriodNegative", "Mir.Settings.man_NumPeriod", std::make_shared<IntegerVar>(-5), 0,
                    0,
                    {"Mir Settings.man_NumPeriod: -5 is no period above 0 s; Settings.man_Num is written at "
                     "every look, up to every 10 ms"},
                    [](ManRoot& manager) { EXPECT_EQ(manager.numPeriod(), -5); }},
        WarningCase{"HeartbeatPeriodOne", "Mir.Settings.man_NumPeriod", std::make_shared<IntegerVar>(1), 0, 0, {},
                    [](ManRoot& manager) { EXPECT_EQ(manager.numPeriod(), 1); }},
        WarningCase{"SendTimeoutNegative", "Mir.Settings.tcp_Timeout", std::make_shared<IntegerVar>(-5), 0, 0,
                    {"Mir Settings.tcp_Timeout: -5 is negative; a send is waited for without a limit, as with 0"},
                    [](ManRoot& manager) { EXPECT_EQ(manager.tcpTimeoutMs(), -5000); }},
        WarningCase{"SendTimeoutZero", "Mir.Settings.tcp_Timeout", std::make_shared<IntegerVar>(0), 0, 0, {},
                    [](ManRoot& manager) { EXPECT_EQ(manager.tcpTimeoutMs(), 0); }},
        WarningCase{"QueryTimeoutNegative", "Mir.Settings.sql_Timeout", std::make_shared<IntegerVar>(-1), 0, 0,
                    {"Mir Settings.sql_Timeout: -1 is negative; a query is waited for without a limit, as with 0"},
                    [](ManRoot& manager) { EXPECT_EQ(manager.sqlTimeoutMs(), -1000); }},
        WarningCase{"LagNegative", "Mir.Settings.sql_BehindQuery", std::make_shared<IntegerVar>(-30), 0, 0,
                    {"Mir Settings.sql_BehindQuery: -30 is negative; a continuous range ends ahead of the clock "
                     "by as much, and the rows stamped there after it was read are missed"},
                    [](ManRoot& manager) { EXPECT_EQ(manager.behindQuery(), -30); }},
        WarningCase{"LagZero", "Mir.Settings.sql_BehindQuery", std::make_shared<IntegerVar>(0), 0, 0, {},
                    [](ManRoot& manager) { EXPECT_EQ(manager.behindQuery(), 0); }},
        WarningCase{"PortBeyondTheLast", "Mir.Settings.tcp_RemotePortList", ports({1001, 70000}), 10, 0,
                    {"Mir Settings.tcp_RemotePortList: 70000 is no port and is refused; its host h2 is left "
                     "out"},
                    [](ManRoot& manager) {
                      // The refused port takes its host with it; h1 keeps its 1001.
                      EXPECT_EQ(manager.remoteHosts(), std::vector<CharString>{"h1"});
                      EXPECT_EQ(manager.remotePorts(), std::vector<int32_t>{1001});
                    }},
        // With no pair left the lists are wrong: the single host and port are taken.
        WarningCase{"NoPortLeft", "Mir.Settings.tcp_RemotePortList", ports({0, 70000}), 10, 0,
                    {"Mir Settings.tcp_RemotePortList: 0 is no port and is refused; its host h1 is left out",
                     "Mir Settings.tcp_RemotePortList: 70000 is no port and is refused; its host h2 is left "
                     "out"},
                    [](ManRoot& manager) {
                      // With every pair refused, both lists end empty rather than keeping a host
                      // without a port.
                      EXPECT_TRUE(manager.remoteHosts().empty());
                      EXPECT_TRUE(manager.remotePorts().empty());
                    }},
        WarningCase{"PortsAtTheEnds", "Mir.Settings.tcp_RemotePortList", ports({1, 65535}), 10, 0, {},
                    [](ManRoot& manager) {
                      // Both ends of 1 to 65535 are taken without a word.
                      EXPECT_EQ(manager.remotePorts(), (std::vector<int32_t>{1, 65535}));
                    }}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

}  // namespace
