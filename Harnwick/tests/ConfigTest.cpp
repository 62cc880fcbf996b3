/*
 * Checks how qelDrvRsrce::init reads the command line and a configuration file written to a
 * temporary file. It covers key case, yes/no switches, number parsing with the single warning a
 * value without meaning gets, the rule that only the [ZavoClient] section sets driver fields,
 * unknown keys passed on, and the element names built from -num and -db. Each test makes a fresh
 * qelDrvRsrce. TearDown resets the platform, the resources and g_sConfigFile, which init fills
 * from -cfg.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "DriverPlatform.hxx"
#include "Resources.hxx"
#include "TempFile.h"
#include "qelDrvRsrce.h"

namespace {

// Reads a configuration file with a fresh resources object.
class ConfigTest : public ::testing::Test {
 protected:
  // The platform, the resources and g_sConfigFile outlive one qelDrvRsrce, so they are reset for
  // the next test to start from defaults.
  void TearDown() override {
    DriverPlatform::reset();
    Resources::reset();
    g_sConfigFile.clear();
  }

  // The command line is the program name, "-config" with the temporary path, then `options` (by
  // default "-db Drv1"). argv points into the strings of `args`, and the file exists until this
  // returns, so both last through init.
  static void read(qelDrvRsrce& rsrc, const std::string& file,
                   std::vector<std::string> options = {"-db", "Drv1"}) {
    TempFile config(file);
    std::vector<std::string> args = {"Harnwick", "-config", config.path()};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    int argc = static_cast<int>(argv.size());
    rsrc.init(argc, argv.data());
  }
};

// One configuration line and a check of the field it sets.
struct KeyCase {
  const char* line;
  std::function<bool(const qelDrvRsrce&)> holds;
};

// Key names match in any case ("CFGMINTIME", "cfgkivnames"), but switch words only in lower case:
// "no" turns cfgUseRbac off while "NO" leaves it on, "yes" turns cfgTestRbac on while "Yes" does
// not. A quoted value is taken without its blanks and the \n escape ("  app1 \n" gives "app1"). A
// number is taken at its leading digits ("250ms" is 250, "+42junk" is 42, "abc" leaves 100). Of
// repeated keys the last wins. cfgDefaultTCM, read before each line, must survive it.
TEST_F(ConfigTest, KeysAnyCaseSwitchesAndNumbers) {
  const std::vector<KeyCase> cases = {
      {"CFGMINTIME = 500", [](const qelDrvRsrce& r) { return r.m_cfgMinTime == 500; }},
      {"cfgkivnames = srv1 srv2", [](const qelDrvRsrce& r) { return r.m_cfgKivNames == "srv1 srv2"; }},
      {"cfgUseRbac = no", [](const qelDrvRsrce& r) { return !r.m_cfgUseRbac; }},
      {"cfgUseRbac = NO", [](const qelDrvRsrce& r) { return r.m_cfgUseRbac; }},
      {"cfgTestRbac = yes", [](const qelDrvRsrce& r) { return r.m_cfgTestRbac; }},
      {"cfgTestRbac = Yes", [](const qelDrvRsrce& r) { return !r.m_cfgTestRbac; }},
      {"cfgOnChange = false", [](const qelDrvRsrce& r) { return !r.m_cfgOnChange; }},
      {"cfgOnChange = False", [](const qelDrvRsrce& r) { return r.m_cfgOnChange; }},
      {"cfgInvalidEna = \" no\\n\"", [](const qelDrvRsrce& r) { return !r.m_cfgInvalidEna; }},
      {"cfgMonitorOffOnDiscon = no", [](const qelDrvRsrce& r) { return !r.m_cfgMonitorOnDiscon; }},
      {"cfgAppRbac = \"  app1 \\n\"", [](const qelDrvRsrce& r) { return r.m_cfgAppRbac == "app1"; }},
      {"cfgStatTime = \"  250ms\"", [](const qelDrvRsrce& r) { return r.m_cfgStatTime == 250; }},
      {"cfgMaxRecvSz = +42junk", [](const qelDrvRsrce& r) { return r.m_cfgMaxRecvSz == 42; }},
      {"cfgWPLockTime = abc", [](const qelDrvRsrce& r) { return r.m_cfgWPLockTime == 100; }},
      {"cfgSuspendOnBackup = -5", [](const qelDrvRsrce& r) { return r.m_cfgSuspOnBck == -5; }},
      {"cfgMaxTime = 5000000000", [](const qelDrvRsrce& r) { return r.m_cfgMaxTime == 5000000000; }},
      {"cfgMaxRecvSz = 2147483647", [](const qelDrvRsrce& r) { return r.m_cfgMaxRecvSz == INT32_MAX; }},
      {"cfgMinTime = 1\ncfgMinTime = 2", [](const qelDrvRsrce& r) { return r.m_cfgMinTime == 2; }},
      {"cfgPeriodManNum = 2500", [](const qelDrvRsrce& r) { return r.m_cfgPeriodManNum == 2500; }},
  };
  for (const KeyCase& c : cases) {
    qelDrvRsrce rsrc;
    read(rsrc, std::string("[ZavoClient]\ncfgDefaultTCM = default\n") + c.line + "\n");
    EXPECT_TRUE(c.holds(rsrc)) << c.line;
    EXPECT_EQ(rsrc.m_cfgDefaultTCM, "default") << c.line;
  }
}

// One or more lines, the field they set widened to 64 bits, and the value it must end with.
struct NumberCase {
  const char* lines;
  std::function<int64_t(const qelDrvRsrce&)> field;
  int64_t expected;
  // The warning's text after the log line's head; null: no warning.
  const char* warning;
};

// Each numeric key with values it takes and values that mean nothing for it: those are told
// with the key and the value, and the field keeps its default.
TEST_F(ConfigTest, NumbersWithoutMeaningAreToldAndKeepTheDefault) {
  // Each accessor widens its field to int64_t so that one case table covers fields of different
  // widths.
  const auto minTime = [](const qelDrvRsrce& r) { return r.m_cfgMinTime; };
  const auto maxTime = [](const qelDrvRsrce& r) { return r.m_cfgMaxTime; };
  const auto lockTime = [](const qelDrvRsrce& r) { return r.m_cfgWPLockTime; };
  const auto statTime = [](const qelDrvRsrce& r) { return r.m_cfgStatTime; };
  const auto recvSz = [](const qelDrvRsrce& r) { return int64_t{r.m_cfgMaxRecvSz}; };
  const auto sendSz = [](const qelDrvRsrce& r) { return int64_t{r.m_cfgMaxSendSz}; };
  const auto manNum = [](const qelDrvRsrce& r) { return r.m_cfgPeriodManNum; };
  const auto backup = [](const qelDrvRsrce& r) { return r.m_cfgSuspOnBck; };
  const auto debugPrint = [](const qelDrvRsrce& r) { return int64_t{r.m_cfgKivDebugPrint}; };
  // Periods must be positive: 0 and negatives keep the default, and a bad value after a good one
  // keeps the good one (500). INT64_MAX is taken and one more is refused. The lock time must be 0
  // or more and below the heartbeat period: 9999 passes the default 10000, while cfgPeriodManNum
  // 50 still gives 1000 ms, so 999 passes and 1000 becomes 100. Control characters are reported as
  // \x1B and \x07. "0x10" reads as 0, which is a lock time but not a period. cfgMaxRecvSz must be
  // positive and 32-bit.
  const std::vector<NumberCase> cases = {
      {"cfgMinTime = 1", minTime, 1, nullptr},
      {"cfgMinTime = 0", minTime, 1000, "cfgMinTime = \"0\" is no period in milliseconds; it stays 1000"},
      {"cfgMinTime = -1", minTime, 1000, "cfgMinTime = \"-1\" is no period in milliseconds; it stays 1000"},
      {"cfgMinTime = 500\ncfgMinTime = x", minTime, 500,
       "cfgMinTime = \"x\" is no period in milliseconds; it stays 500"},
      {"cfgMaxTime = 9223372036854775807", maxTime, INT64_MAX, nullptr},
      {"cfgMaxTime = 9223372036854775808", maxTime, 60000,
       "cfgMaxTime = \"9223372036854775808\" is no period in milliseconds; it stays 60000"},
      {"cfgMaxTime = 0", maxTime, 60000, "cfgMaxTime = \"0\" is no period in milliseconds; it stays 60000"},
      {"cfgStatTime = 1", statTime, 1, nullptr},
      {"cfgStatTime = 0", statTime, 10000,
       "cfgStatTime = \"0\" is no period in milliseconds; it stays 10000"},
      {"cfgStatTime = \"  -250ms\"", statTime, 10000,
       "cfgStatTime = \"  -250ms\" is no period in milliseconds; it stays 10000"},
      {"cfgStatTime = \"\"", statTime, 10000,
       "cfgStatTime = \"\" is no period in milliseconds; it stays 10000"},
      {"cfgStatTime = \"\x1b]0;t\x07\"", statTime, 10000,
       "cfgStatTime = \"\\x1B]0;t\\x07\" is no period in milliseconds; it stays 10000"},
      {"cfgPeriodManNum = 1", manNum, 1, nullptr},
      {"cfgPeriodManNum = 0", manNum, 10000,
       "cfgPeriodManNum = \"0\" is no period in milliseconds; it stays 10000"},
      // A lock of 0 is none; one as long as the heartbeat's period (1 s at least) silences it.
      {"cfgWPLockTime = 0", lockTime, 0, nullptr},
      {"cfgWPLockTime = 9999", lockTime, 9999, nullptr},
      {"cfgWPLockTime = -1", lockTime, 100,
       "cfgWPLockTime = \"-1\" is no lock time in milliseconds; it stays 100"},
      {"cfgWPLockTime = abc", lockTime, 100,
       "cfgWPLockTime = \"abc\" is no lock time in milliseconds; it stays 100"},
      {"cfgWPLockTime = 10000", lockTime, 100,
       "cfgWPLockTime = \"10000\" is not below the heartbeat's period of 10000 ms and would silence drv_Num; "
       "it becomes 100"},
      {"cfgWPLockTime = 9223372036854775807", lockTime, 100,
       "cfgWPLockTime = \"9223372036854775807\" is not below the heartbeat's period of 10000 ms and would "
       "silence drv_Num; it becomes 100"},
      {"cfgWPLockTime = 30000\ncfgPeriodManNum = 60000", lockTime, 30000, nullptr},
      {"cfgPeriodManNum = 50\ncfgWPLockTime = 999", lockTime, 999, nullptr},
      {"cfgPeriodManNum = 50\ncfgWPLockTime = 1000", lockTime, 100,
       "cfgWPLockTime = \"1000\" is not below the heartbeat's period of 1000 ms and would silence drv_Num; "
       "it becomes 100"},
      {"cfgPeriodManNum = 50", lockTime, 100, nullptr},
      // The pair is judged once every section is read.
      {"cfgWPLockTime = 30000\n[ZavoClient]\ncfgPeriodManNum = 60000", lockTime, 30000, nullptr},
      {"cfgWPLockTime = 5000\n[other]\nx = 1\n[ZavoClient]\ncfgPeriodManNum = 2000", lockTime, 100,
       "cfgWPLockTime = \"5000\" is not below the heartbeat's period of 2000 ms and would silence drv_Num; "
       "it becomes 100"},
      // A number with text after it is taken at its digits, and told.
      {"cfgMinTime = 10s", minTime, 10, "cfgMinTime = \"10s\" has text after its number; it becomes 10"},
      {"cfgStatTime = 1min", statTime, 1, "cfgStatTime = \"1min\" has text after its number; it becomes 1"},
      {"cfgMaxTime = 1.5e5", maxTime, 1, "cfgMaxTime = \"1.5e5\" has text after its number; it becomes 1"},
      {"cfgWPLockTime = 0x10", lockTime, 0,
       "cfgWPLockTime = \"0x10\" has text after its number; it becomes 0"},
      {"cfgMinTime = 0x10", minTime, 1000,
       "cfgMinTime = \"0x10\" is no period in milliseconds; it stays 1000"},
      {"cfgMaxRecvSz = +42junk", recvSz, 42,
       "cfgMaxRecvSz = \"+42junk\" has text after its number; it becomes 42"},
      {"cfgSuspendOnBackup = \" -5 \"", backup, -5,
       "cfgSuspendOnBackup = \" -5 \" has text after its number; it becomes -5"},
      {"cfgPeriodManNum = \"5\x1b[2J\"", manNum, 5,
       "cfgPeriodManNum = \"5\\x1B[2J\" has text after its number; it becomes 5"},
      {"cfgMinTime = \"  25\"", minTime, 25, nullptr},
      {"cfgMaxRecvSz = 1", recvSz, 1, nullptr},
      {"cfgMaxRecvSz = 0", recvSz, 100000,
       "cfgMaxRecvSz = \"0\" is no number of properties; it stays 100000"},
      {"cfgMaxRecvSz = 5000000000", recvSz, 100000,
       "cfgMaxRecvSz = \"5000000000\" is no number of properties; it stays 100000"},
      {"cfgMaxSendSz = -2147483648", sendSz, INT32_MIN, nullptr},
      {"cfgMaxSendSz = 2147483648", sendSz, 10000,
       "cfgMaxSendSz = \"2147483648\" is no 32-bit number; it stays 10000"},
      {"cfgKivDebugPrint = -3", debugPrint, -3, nullptr},
      {"cfgKivDebugPrint = none", debugPrint, 0,
       "cfgKivDebugPrint = \"none\" is no 32-bit number; it stays 0"},
      // Below 1 the redundancy state is not followed: every 64-bit number means something.
      {"cfgSuspendOnBackup = -9223372036854775808", backup, INT64_MIN, nullptr},
      {"cfgSuspendOnBackup = -9223372036854775809", backup, 0,
       "cfgSuspendOnBackup = \"-9223372036854775809\" is no time in milliseconds; it stays 0"},
      {"cfgSuspendOnBackup = on", backup, 0,
       "cfgSuspendOnBackup = \"on\" is no time in milliseconds; it stays 0"},
  };
  // Every warning starts with this head. Without an expected warning the head must not appear at
  // all; with one, its first and last positions must be equal, so it is told exactly once.
  const std::string head = ") qelDrvRsrce: [ZavoClient] ";
  for (const NumberCase& c : cases) {
    qelDrvRsrce rsrc;
    ::testing::internal::CaptureStdout();
    read(rsrc, std::string("[ZavoClient]\ncfgDefaultTCM = default\n") + c.lines + "\n");
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.field(rsrc), c.expected) << c.lines;
    if (c.warning == nullptr) {
      EXPECT_EQ(out.find(head), std::string::npos) << c.lines << "\n" << out;
    } else {
      EXPECT_NE(out.find(head + c.warning + "\n"), std::string::npos) << c.lines << "\n" << out;
      EXPECT_EQ(out.find(head), out.rfind(head)) << c.lines << ": told once\n" << out;
    }
  }
}

// No section is [ZavoClient], so cfgDefaultTCM in [general] and cfgMinTime = 5 in [other] set
// nothing, and every field keeps its default. The text fields test false when unset, while
// m_cfgAppRbac starts as "default".
TEST_F(ConfigTest, NoSectionKeepsEveryDefault) {
  qelDrvRsrce rsrc;
  read(rsrc, "[general]\ncfgDefaultTCM = default\n[other]\ncfgMinTime = 5\n");
  EXPECT_FALSE(rsrc.m_cfgDefaultTCM);
  EXPECT_FALSE(rsrc.m_cfgKivNames);
  EXPECT_FALSE(rsrc.m_cfgUseRbac);
  EXPECT_EQ(rsrc.m_cfgAppRbac, "default");
  EXPECT_EQ(rsrc.m_cfgMinTime, 1000);
  EXPECT_EQ(rsrc.m_cfgMaxTime, 60000);
  EXPECT_EQ(rsrc.m_cfgWPLockTime, 100);
  EXPECT_EQ(rsrc.m_cfgStatTime, 10000);
  EXPECT_EQ(rsrc.m_cfgMaxRecvSz, 100000);
  EXPECT_EQ(rsrc.m_cfgMaxSendSz, 10000);
  EXPECT_TRUE(rsrc.m_cfgInvalidEna);
  EXPECT_EQ(rsrc.m_cfgPeriodManNum, 10000);
  EXPECT_TRUE(rsrc.m_cfgMonitorOnDNSEx && rsrc.m_cfgMonitorOnDiscon && rsrc.m_cfgOnChange);
  EXPECT_EQ(rsrc.m_cfgSuspOnBck, 0);
  EXPECT_EQ(rsrc.m_cfgApm.len(), 0);
}

// The framework reads its own sections from the same file: [general] "data = host1:1234" gives the
// data host "host1", and the [other] section after the driver's does not stop the reading.
TEST_F(ConfigTest, SectionsAroundTheDriversAreReadToo) {
  qelDrvRsrce rsrc;
  read(rsrc, "[general]\ndata = host1:1234\n[ZavoClient]\ncfgDefaultTCM = default\n[other]\nx = 1\n");
  EXPECT_EQ(rsrc.m_cfgDefaultTCM, "default");
  EXPECT_EQ(Resources::getDataHost(), "host1");
}

// Unknown keys are kept in m_cfgApm in file order, each spelling on its own ("zavoSimFile" twice
// plus "ZavoSimFile"). runTime is not among the three kept. The known keys after them are still
// read.
TEST_F(ConfigTest, UnknownKeysGoToTheFrameworkThenStayForTheLibrary) {
  qelDrvRsrce rsrc;
  read(rsrc,
       "[ZavoClient]\nzavoSimFile = a\nZavoSimFile = b\nzavoSimFile = c\nrunTime = 100\n"
       "cfgMaxSendSz = 7\ncfgKivDebugPrint = 3\n");
  ASSERT_EQ(rsrc.m_cfgApm.len(), 3);
  EXPECT_STREQ(rsrc.m_cfgApm.key(0), "zavoSimFile");
  EXPECT_STREQ(rsrc.m_cfgApm.get(0), "a");
  EXPECT_STREQ(rsrc.m_cfgApm.key(1), "ZavoSimFile");
  EXPECT_STREQ(rsrc.m_cfgApm.get(2), "c");
  EXPECT_EQ(rsrc.m_cfgMaxSendSz, 7);
  EXPECT_EQ(rsrc.m_cfgKivDebugPrint, 3);
}

// With -num 4 and -db ZavoDrv1, each driver element is "ZavoDrv1.<element>:_original.._value". DT
// takes the manager number as _Driver4, and the filters and backup status names do not depend on
// -db.
TEST_F(ConfigTest, DriverDatapointNamesTheElements) {
  qelDrvRsrce rsrc;
  read(rsrc, "[ZavoClient]\ncfgDefaultTCM = default\n", {"-num", "4", "-db", "ZavoDrv1"});
  EXPECT_EQ(rsrc.g_rootManNum, 4);
  EXPECT_EQ(rsrc.g_rootManDpe, "ZavoDrv1");
  EXPECT_EQ(rsrc.m_cfgDpArgs, "ZavoDrv1.drv_MainArgs:_original.._value");
  EXPECT_EQ(rsrc.m_cfgDpManNum, "ZavoDrv1.drv_Num:_original.._value");
  EXPECT_EQ(rsrc.m_cfgDpQueOvf, "ZavoDrv1.zavo_QueueOverflow:_original.._value");
  EXPECT_EQ(rsrc.m_cfgKivSetMess, "ZavoDrv1.zavo_KivSetMess:_original.._value");
  EXPECT_EQ(rsrc.m_cfgRbacToken, "ZavoDrv1.rbac_Token:_original.._value");
  EXPECT_EQ(rsrc.m_cfgDpSCFilters, "ZavoClient_Filters.:_original.._value");
  EXPECT_EQ(rsrc.m_cfgDpDT, "_Driver4.DT:_original.._value");
  EXPECT_EQ(rsrc.m_cfgDpSuspOnBck, "_DataManager.Backup.Status:_original.._value");
}

// A "-db" with nothing after it is logged as missing and leaves the root name unset and the
// element names empty. The earlier "-cfg a.cfg" does not reach g_sConfigFile either.
TEST_F(ConfigTest, WithoutDriverDatapointNoNameIsBuilt) {
  qelDrvRsrce rsrc;
  ::testing::internal::CaptureStdout();
  read(rsrc, "[ZavoClient]\ncfgDefaultTCM = default\n", {"-cfg", "a.cfg", "-db"});
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(") qelDrvRsrce::init: can't find '-db' command line argument\n"), std::string::npos);
  EXPECT_FALSE(rsrc.g_rootManDpe);
  EXPECT_EQ(rsrc.m_cfgDpArgs, "");
  EXPECT_EQ(rsrc.m_cfgDpSuspOnBck, "");
  EXPECT_EQ(g_sConfigFile, "");
}

// Each case gives the options and the file name g_sConfigFile must hold afterwards.
TEST_F(ConfigTest, LastConfigFileWinsAndOneWithoutNameIsIgnored) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"-db", "D", "-cfg", "a.cfg", "-cfg", "b.cfg"}, "b.cfg"},
      {{"-cfg", "a.cfg", "-db", "D", "-cfg"}, "a.cfg"},
      {{"-db", "D"}, ""},
  };
  for (const auto& [options, file] : cases) {
    // TearDown runs only after the whole test, so each case clears the name left by the one before
    // it.
    g_sConfigFile.clear();
    qelDrvRsrce rsrc;
    read(rsrc, "[ZavoClient]\n", options);
    EXPECT_EQ(g_sConfigFile, file);
  }
}

}  // namespace
