/*
 * Tests how ManRoot::dpeGetSettings reads the Selvane1.Settings elements into members and globals,
 * and which missing or odd values it accepts and what it logs. Further tests cover the alive
 * counter that parse writes to man_Num, live updates through ManSettingsAnswer, and the printed
 * statistics block. Settings come from settingsStore(), edited line by line by loadWith before a
 * ManRoot is built. printed() captures what a call logs so that whole lines can be compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClockSetBack.h"
#include "IntegerVar.hxx"
#include "ManRoot.h"
#include "ManSettingsAnswer.h"
#include "SelvaneFixture.h"

namespace {

class SettingsTest : public SelvaneFixture {
 protected:
  // An element of the settings and its value in the store's notation; a
  // null value leaves the element out.
  using Override = std::pair<std::string, const char*>;

  // The settings store with these elements' values replaced or left out.
  static void loadWith(const std::vector<Override>& overrides) {
    std::string text;
    const std::string store = settingsStore();
    size_t start = 0;
    while (start < store.size()) {
      // settingsStore ends every line with a newline, so find never returns npos here, and with
      // end + 1 the loop stops exactly at the end of the text.
      const size_t end = store.find('\n', start);
      std::string line = store.substr(start, end - start);
      start = end + 1;
      bool keep = true;
      for (const Override& o : overrides) {
        // The match includes "Settings." and the trailing space, so a name cannot hit a longer
        // one: "man_Num" does not match the man_NumPeriod line.
        if (line.find("Settings." + o.first + " ") == std::string::npos) continue;
        keep = o.second != nullptr;
        // Keeps everything before " = " and appends the new value, so "...man_LockDataPeriod INT =
        // 50" becomes "...man_LockDataPeriod INT = -5" with the stored type unchanged.
        if (keep) line = line.substr(0, line.find(" = ")) + " = " + o.second;
      }
      if (keep) text += line + "\n";
    }
    loadStore(text);
  }
  static void loadWith(const std::string& element, const char* value) { loadWith({{element, value}}); }
};

TEST_F(SettingsTest, ValuesReachTheirDestinations) {
  loadWith("man_LockDataPeriod", "-5");
  ManRoot root(0, nullptr);
  ASSERT_TRUE(root.dpeGetSettings());
  // The configured path is relative and is resolved under the project directory.
  EXPECT_EQ(root.g_manConfigPath, Resources::getProjDir() + "/config/selvane.cfg");
  EXPECT_EQ(root.g_manNumPeriod, 1000);
  // A negative period is taken as it stands, not rejected or clamped.
  EXPECT_EQ(g_manLockDataPeriod, -5);
  EXPECT_EQ(g_manMaxAsyncUpdates, 100);
  EXPECT_EQ(g_zavoNames, "names");
  EXPECT_EQ(g_zavoServer, "server1");
  EXPECT_STREQ(g_zavoDataTagName, "value");
  EXPECT_STREQ(g_zavoTimeTagName, "stamp");
  // The text "10000" is read as hexadecimal, giving 0x10000.
  EXPECT_EQ(g_logShowStatistics, 0x10000);
  EXPECT_EQ(g_logInTimePeriod, 10);
  EXPECT_EQ(g_zavoRbac, "rbac");
  EXPECT_EQ(g_zavoClass, "class1");
}

struct SettingCase {
  const char* name;
  std::vector<std::pair<std::string, const char*>> overrides;
  bool read;
  const char* line;  // the one line printed, "" for none
  const char* db = "Selvane1";  // -db
};

TEST_F(SettingsTest, EdgeCasesOfTheSettingsTable) {
  // With a one-character policy the class is not read, so its absence prints nothing. Under the
  // default policy a missing class is only a warning and the read succeeds. A missing
  // man_NumPeriod fails the read. An empty -db name fails with its own error.
  const std::vector<SettingCase> cases = {
      {"one-character policy: class not read", {{"zavo_Policy", "\"x\""}, {"zavo_Class", nullptr}}, true, ""},
      {"missing class is a warning", {{"zavo_Class", nullptr}}, true,
       "(WARN at 2012.02.22 21:23:28.045) Selvane1.Settings.zavo_Class:_original.._value doesn't exist\n"},
      {"missing element", {{"man_NumPeriod", nullptr}}, false,
       "(ERRO at 2012.02.22 21:23:28.045) Selvane1.Settings.man_NumPeriod:_original.._value doesn't exist\n"},
      {"no -db", {}, false, "(ERRO at 2012.02.22 21:23:28.045) No manager datapoint: the option -db is missing\n",
       ""},
  };
  for (const SettingCase& c : cases) {
    // The fixture's SetUp runs once per test, so each case resets the shared state itself before
    // loading its settings.
    Platform::reset();
    ZavoServerControls::reset();
    loadWith(c.overrides);
    // c.db defaults to "Selvane1"; only the last case sets it empty.
    g_rootManDpe = c.db;
    ManRoot root(0, nullptr);
    bool read = false;
    const std::string out = printed([&] { read = root.dpeGetSettings(); });
    EXPECT_EQ(read, c.read) << c.name;
    EXPECT_EQ(out, c.line) << c.name;
  }
}

TEST_F(SettingsTest, EmptyTagNamesAreNullAndMaskIsKeptByAnOptionText) {
  // A quoted option text such as "-m 10000" is not taken as a mask, so the value set just before
  // the read survives it.
  loadWith({{"zavo_DataTagName", "\"\""}, {"zavo_TimeTagName", "\"\""}, {"log_ShowStatistics", "\"-m 10000\""}});
  ManRoot root(0, nullptr);
  // Set after construction and before the read, so the check shows whether dpeGetSettings
  // overwrites it.
  g_logShowStatistics = 0x5;
  ASSERT_TRUE(root.dpeGetSettings());
  EXPECT_EQ(g_zavoDataTagName, nullptr);
  EXPECT_EQ(g_zavoTimeTagName, nullptr);
  EXPECT_EQ(g_logShowStatistics, 0x5);
}

// One tag then serves as data and time tag: equal names are a valid setting.
TEST_F(SettingsTest, EqualTagNamesAreRead) {
  loadWith({{"zavo_DataTagName", "\"stamp\""}, {"zavo_TimeTagName", "\"stamp\""}});
  ManRoot root(0, nullptr);
  bool read = false;
  const std::string out = printed([&] { read = root.dpeGetSettings(); });
  EXPECT_TRUE(read);
  EXPECT_EQ(out, "");
  EXPECT_STREQ(g_zavoDataTagName, "stamp");
  EXPECT_STREQ(g_zavoTimeTagName, "stamp");
}

TEST_F(SettingsTest, AliveCounterWritesOnFirstCallAfterThePeriodAndRetries) {
  loadStore(settingsStore());
  ManRoot root(0, nullptr);
  ASSERT_TRUE(root.dpeGetSettings());
  auto manNum = [] { return static_cast<const IntegerVar&>(*Platform::store().read("Selvane1.Settings.man_Num")).getValue(); };

  // The first parse writes the counter at once. After another manager resets it to 0, the next
  // write waits until man_NumPeriod, 1000 ms of virtual time, has passed.
  root.parse();
  EXPECT_EQ(manNum(), 3);
  Platform::writeAsOtherManager("Selvane1.Settings.man_Num", IntegerVar(0));
  root.parse();
  EXPECT_EQ(manNum(), 0) << "the period has not passed";
  PlatformClock::advance(1000);
  root.parse();
  EXPECT_EQ(manNum(), 3);

  Platform::writeAsOtherManager("Selvane1.Settings.man_Num", IntegerVar(0));
  PlatformClock::advance(1000);
  // A write that is due is not made while s_Stop is set.
  s_Stop = true;
  root.parse();
  EXPECT_EQ(manNum(), 0) << "silent under s_Stop";
  s_Stop = false;

  // The refused set is logged as an error. Because the write is still due, the very next parse
  // writes again without waiting another period.
  Platform::script(DpRequestKind::Set, DpReaction::refuse());
  const std::string out = printed([&] { root.parse(); });
  EXPECT_NE(out.find("(ERRO at "), std::string::npos) << out;
  root.parse();
  EXPECT_EQ(manNum(), 3) << "retried at the next call";
}

TEST_F(SettingsTest, AliveCounterKeepsWritingAfterTheClockIsSetBack) {
  loadStore(settingsStore());
  ManRoot root(0, nullptr);
  ASSERT_TRUE(root.dpeGetSettings());
  root.parse();
  Platform::writeAsOtherManager("Selvane1.Settings.man_Num", IntegerVar(0));
  // Binds the clock to run from START_MS again, earlier than the last write; parse must still
  // write instead of waiting for the time to catch up.
  ClockSetBack::bindFrom(START_MS);
  root.parse();
  EXPECT_EQ(static_cast<const IntegerVar&>(*Platform::store().read("Selvane1.Settings.man_Num")).getValue(), 3);
}

TEST_F(SettingsTest, AliveCounterWritesEveryTurnWithoutPeriod) {
  // A negative period drops the wait, so every parse writes the counter.
  loadWith("man_NumPeriod", "-1");
  ManRoot root(0, nullptr);
  ASSERT_TRUE(root.dpeGetSettings());
  for (int turn = 0; turn < 2; ++turn) {
    Platform::writeAsOtherManager("Selvane1.Settings.man_Num", IntegerVar(0));
    root.parse();
    EXPECT_EQ(static_cast<const IntegerVar&>(*Platform::store().read("Selvane1.Settings.man_Num")).getValue(), 3);
  }
}

TEST_F(SettingsTest, LiveSettingsReplaceTheirGlobalsSignExtended) {
  loadStore(settingsStore());
  ManSettingsAnswer live;
  // Each entry ties an element to the global it updates; connect subscribes them all, and Dispatch
  // delivers the writes made below.
  live.add("Selvane1.Settings.man_LockDataPeriod:_original.._value", g_manLockDataPeriod);
  live.add("Selvane1.Settings.man_MaxAsyncUpdates:_original.._value", g_manMaxAsyncUpdates);
  live.add("Selvane1.Settings.log_InTimePeriod:_original.._value", g_logInTimePeriod);
  live.connect();
  // The high bit above 32 bits catches an update that only replaced the low half: -20 must fill
  // the whole global, sign-extended.
  g_logInTimePeriod = 0x100000000;
  Platform::writeAsOtherManager("Selvane1.Settings.log_InTimePeriod", IntegerVar(-20));
  Platform::writeAsOtherManager("Selvane1.Settings.man_MaxAsyncUpdates", IntegerVar(7));
  dpeAnswer::Dispatch(10);
  EXPECT_EQ(g_logInTimePeriod, -20);
  EXPECT_EQ(g_manMaxAsyncUpdates, 7);
  live.disconnect();
}

TEST_F(SettingsTest, StatisticsBlockShowsItsFourRows) {
  ManRoot root(0, nullptr);
  g_logShowStatistics = 0x10000;
  g_logInTimePeriod = 10;
  // set(true) opens the measured interval and reset clears the counts. Then the two set(1, 0)
  // calls show as 2 answer callbacks, while rows 2 and 3 show the sizes 4 and 2 that were passed.
  root.m_stPvss->set(true);  // the measured interval starts here
  root.m_stPvss->reset();
  root.m_stPvss->set(1, 0);
  root.m_stPvss->set(1, 0);
  root.m_stPvss->set(1, 1);
  root.m_stPvss->set(4, 2);
  root.m_stPvss->set(2, 3);
  PlatformClock::advance(10000);
  // Closing the interval after 10000 ms of virtual time, set(false) returns true. The header
  // reports that span, stamped 10 s after START_MS.
  ASSERT_TRUE(root.m_stPvss->set(false));
  EXPECT_EQ(printed([&] { root.m_stPvss->show(); }),
            "(STAT at 2012.02.22 21:23:38.045) Manager operation/stability statistics (within 10000 msec)\n"
            "\n"
            "      number of PVSS answer callbacks: 2\n"
            "     number of PVSS hotlink callbacks: 1\n"
            "  KIV async update queue current size: 4\n"
            "KIV sync/async set queue current size: 2\n"
            "\n");
}

}  // namespace
