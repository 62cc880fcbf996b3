/*
 * Runs ManDescStat::update on a settings text and checks the global statistics mask and log filter
 * it leaves. Each case first sets a nonzero mask and an old filter, so a cleared or kept value
 * shows in the result.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManCommon.h"
#include "ManDescStat.h"
#include "SelvaneFixture.h"

namespace {

struct LogSettingsCase {
  const char* text;
  int32_t mask;
  const char* filter;  // null: no filter
};

TEST_F(SelvaneFixture, LogSettingsSetMaskAndFilter) {
  // The mask is read as hexadecimal, with or without 0x. Too wide a value ends as all ones and a
  // negative one wraps around. Unknown options and extra words are skipped. The word after -f
  // becomes the filter even when it looks like an option, and a bare -f gives an empty filter, not
  // none.
  const std::vector<LogSettingsCase> cases = {
      {"-m ff -f dev*", 0xff, "dev*"},
      {"-m", 0, nullptr},
      {"-f -m 1", 1, "-m"},
      {"", 0, nullptr},
      {"  \t-m\r\n0x10000  ", 0x10000, nullptr},
      {"-m zz", 0, nullptr},
      {"-m 1ffffffff", static_cast<int32_t>(0xFFFFFFFF), nullptr},
      {"-m -2", static_cast<int32_t>(0xFFFFFFFE), nullptr},
      {"-m -1ffffffff", static_cast<int32_t>(0xFFFFFFFF), nullptr},
      {"-x 5 -m 2 10", 2, nullptr},
      {"-f", 0, ""},
  };
  for (const LogSettingsCase& c : cases) {
    g_logShowStatistics = 0x7;
    g_logFilter.set("old");
    ManDescStat stat;
    stat.data()->alloc(16, 1);
    // update reads its settings from the first text slot of the holder.
    stat.data()->pText[0] = common::strdup(c.text);
    stat.update(true);
    EXPECT_EQ(g_logShowStatistics, c.mask) << c.text;
    if (c.filter == nullptr) {
      EXPECT_EQ(g_logFilter.get(), nullptr) << c.text;
    } else {
      EXPECT_STREQ(g_logFilter.get(), c.filter) << c.text;
    }
  }
}

TEST_F(SelvaneFixture, LogSettingsWithoutValueClearMaskAndFilter) {
  g_logShowStatistics = 0x7;
  g_logFilter.set("old");
  ManDescStat stat;
  // With no value, both the mask and the filter are cleared.
  stat.update(false);
  EXPECT_EQ(g_logShowStatistics, 0);
  EXPECT_EQ(g_logFilter.get(), nullptr);
}

}  // namespace
