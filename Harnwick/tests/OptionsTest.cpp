/*
 * Feeds options to fresh qelDrvRsrce objects and checks the results. The argv form and the text
 * form are parsed into the message mask, the two filters and the driver datapoint. getArgs turns
 * the settings back into text. isBackup decides suspension on a clock the test steps by hand,
 * through ManClock.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManClock.h"
#include "qelDrvRsrce.h"

namespace {

// The strings are copied into `args`, so data() gives writable pointers for an argv-style array.
// The array stays valid until setArgs returns.
void setArgs(qelDrvRsrce& rsrc, std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  int argc = static_cast<int>(argv.size());
  rsrc.setArgs(argc, argv.data());
}

std::string text(const char* filter) {
  return filter == nullptr ? "<none>" : filter;
}

struct MaskCase {
  std::vector<std::string> args;
  uint32_t mask;
  // The warning's text after the log line's head; null: no warning.
  const char* warning;
};

// The value is a hexadecimal number and nothing else: a blank, a sign or text after the digits
// is told and keeps the mask (a sign would wrap to every category).
TEST(Options, MaskIsHexadecimalAndKeptWhenNotANumber) {
  // "100000000" needs nine hex digits and clamps to 0xFFFFFFFF. A bare "-m" keeps the mask without
  // a warning. In "-num -m -m 3", the first -m takes "-m" as its value and warns, and then "-m 3"
  // sets 3.
  const std::vector<MaskCase> cases = {
      {{"-m", "1f"}, 0x1f, nullptr},
      {{"-m", "0x1f"}, 0x1f, nullptr},
      {{"-m", "0X10000"}, 0x10000, nullptr},
      {{"-m", "zz"}, 0x5, "-m \"zz\" is no hexadecimal mask; it stays 0x00000005"},
      {{"-m"}, 0x5, nullptr},
      {{"-m", "7", "-m", "9"}, 0x9, nullptr},
      {{"-m", "100000000"}, 0xFFFFFFFF, nullptr},
      {{"-m", "0x10000000000000000"}, 0xFFFFFFFF, nullptr},
      {{"-num", "-m", "-m", "3"}, 0x3, "-m \"-m\" is no hexadecimal mask; it stays 0x00000005"},
      {{"-m", "-1"}, 0x5, "-m \"-1\" is no hexadecimal mask; it stays 0x00000005"},
      {{"-m", " -10"}, 0x5, "-m \" -10\" is no hexadecimal mask; it stays 0x00000005"},
      {{"-m", "+10"}, 0x5, "-m \"+10\" is no hexadecimal mask; it stays 0x00000005"},
      {{"-m", " 10"}, 0x5, "-m \" 10\" is no hexadecimal mask; it stays 0x00000005"},
      {{"-m", "10 "}, 0x5, "-m \"10 \" is no hexadecimal mask; it stays 0x00000005"},
      {{"-m", "1fz"}, 0x5, "-m \"1fz\" is no hexadecimal mask; it stays 0x00000005"},
      {{"-m", "0x"}, 0x5, "-m \"0x\" is no hexadecimal mask; it stays 0x00000005"},
      {{"-m", "0x-1"}, 0x5, "-m \"0x-1\" is no hexadecimal mask; it stays 0x00000005"},
      {{"-m", "\x1b[2J"}, 0x5, "-m \"\\x1B[2J\" is no hexadecimal mask; it stays 0x00000005"},
  };
  const std::string head = ") qelDrvRsrce: ";
  for (const MaskCase& c : cases) {
    qelDrvRsrce rsrc;
    // Every case starts from mask 5 set before capturing, so each warning reads 0x00000005 and the
    // capture holds only this case's output.
    setArgs(rsrc, {"-m", "5"});
    ::testing::internal::CaptureStdout();
    setArgs(rsrc, c.args);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(static_cast<uint32_t>(rsrc.messCode()), c.mask) << testing::PrintToString(c.args);
    if (c.warning == nullptr) {
      EXPECT_EQ(out, "") << testing::PrintToString(c.args);
    } else {
      EXPECT_NE(out.find(head + c.warning + "\n"), std::string::npos)
          << testing::PrintToString(c.args) << out;
      // The first and last places of the head are the same only if qelDrvRsrce printed exactly one
      // line.
      EXPECT_EQ(out.find(head), out.rfind(head)) << testing::PrintToString(c.args) << ": told once\n" << out;
    }
  }
}

TEST(Options, FiltersAndDriverDatapoint) {
  qelDrvRsrce rsrc;
  setArgs(rsrc, {"-proj", "p", "-f", "PS1*", "-qf", "*$Status$*", "-db", "Drv1"});
  EXPECT_EQ(text(rsrc.filt()->get()), "PS1*");
  EXPECT_EQ(text(rsrc.qryFilt()->get()), "*$Status$*");
  EXPECT_EQ(rsrc.g_rootManDpe, "Drv1");
  // A trailing "-db" without a name leaves the datapoint unchanged.
  setArgs(rsrc, {"-db"});
  EXPECT_EQ(rsrc.g_rootManDpe, "Drv1");
}

TEST(Options, TextReplacesTheDebugOptions) {
  qelDrvRsrce rsrc;
  setArgs(rsrc, {"-m", "1", "-f", "A*", "-qf", "B*", "-db", "Drv1"});

  // The text form resets every debug option it does not name. An empty text gives mask 0xFFFFFFFF
  // and no filters; the argv form keeps earlier values instead.
  rsrc.setArgs("");
  EXPECT_EQ(static_cast<uint32_t>(rsrc.messCode()), 0xFFFFFFFF);
  EXPECT_EQ(text(rsrc.filt()->get()), "<none>");
  EXPECT_EQ(text(rsrc.qryFilt()->get()), "<none>");

  rsrc.setArgs("  -f   X \t\r\n -m    20  ");
  EXPECT_EQ(static_cast<uint32_t>(rsrc.messCode()), 0x20);
  EXPECT_EQ(text(rsrc.filt()->get()), "X");
  EXPECT_EQ(text(rsrc.qryFilt()->get()), "<none>");

  // "-db" in the text form does not change the driver datapoint.
  rsrc.setArgs("-qf Q -db Other");
  EXPECT_EQ(static_cast<uint32_t>(rsrc.messCode()), 0xFFFFFFFF);
  EXPECT_EQ(text(rsrc.qryFilt()->get()), "Q");
  EXPECT_EQ(rsrc.g_rootManDpe, "Drv1");
}

TEST(Options, TextForm) {
  const std::string longFilter(2000, 'x');
  // The form always starts with the mask as eight lowercase hex digits, then -f, then -qf,
  // whatever the order given.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-m 10000", "-m 0x00010000"},
      {"", "-m 0xffffffff"},
      {"-qf Q", "-m 0xffffffff -qf Q "},
      {"-m 1 -qf Q -f F", "-m 0x00000001 -f F -qf Q "},
      {"-f " + longFilter, "-m 0xffffffff -f " + longFilter},
  };
  for (const auto& [given, form] : cases) {
    qelDrvRsrce rsrc;
    rsrc.setArgs(given.c_str());
    EXPECT_EQ(rsrc.getArgs(), form) << given;
  }
}

// The clock the redundancy test steps by hand.
int64_t g_now = 0;
int64_t testNow() {
  return g_now;
}

TEST(Options, BackupSuspensionTimeline) {
  ManClock::bind(&testNow);
  // Earlier tests may have left a turn seen in backup state.
  qelDrvRsrce::forgetBackup();
  struct Step {
    int64_t suspendMs;
    int state;
    int64_t now;
    bool backup;
  };
  // Trace: a period of 0 or less never reports backup. With 5000, state 1 at 1000 starts backup,
  // and state 0 keeps it up to 6000 (1000+5000), but not at 6001. State 1 at 7000 starts it again,
  // and state 0 ends it by 12001. State 0 with no earlier backup, as in the third step, reports
  // false.
  const std::vector<Step> steps = {
      {0, 1, 1000, false},     {-5, 1, 1000, false},    {5000, 0, 1000, false}, {5000, 1, 1000, true},
      {5000, 0, 3000, true},   {5000, 0, 6000, true},   {5000, 0, 6001, false}, {5000, 1, 7000, true},
      {5000, 0, 12001, false}, {5000, 0, 12002, false},
  };
  for (const Step& s : steps) {
    theRsrc.m_cfgSuspOnBck = s.suspendMs;
    theRsrc.m_cSuspOnBck = s.state;
    g_now = s.now;
    EXPECT_EQ(qelDrvRsrce::isBackup(), s.backup) << s.suspendMs << " " << s.state << " " << s.now;
  }
  // Restores the settings and the clock, so later tests see no suspension and read real time.
  theRsrc.m_cfgSuspOnBck = 0;
  theRsrc.m_cSuspOnBck = 0;
  qelDrvRsrce::forgetBackup();
  ManClock::bind(nullptr);
}

}  // namespace
