// For the tests of a started manager: its configuration file and fixture.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ManHooks.h"
#include "MirelowFixture.h"
#include "Platform.hxx"
#include "TextVar.hxx"

inline const char* const CONFIG =
    "[Arch1]\n"
    "dpe = Plant.temp\n"
    "name = temp\n"
    "format = pvss\n"
    "description = a = b\n"
    "dpe =\n"
    "alias = LevelAlias\n"
    "alias =\n"
    "name = level\n"
    "= = skipped\n";

inline bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class StartedTest : public MirelowTest {
 protected:
  ManRoot& started(const std::string& config = CONFIG) { return MirelowTest::started(config); }

  // The warning lines of the log written since the last take, each from after the time on.
  std::vector<std::string> warnings() {
    std::vector<std::string> lines;
    const std::string log = takeLog();
    for (size_t at = log.find("(WARN at "); at != std::string::npos; at = log.find("(WARN at ", at + 1)) {
      const size_t text = log.find(") ", at) + 2;
      lines.push_back(log.substr(text, log.find('\n', text) - text));
    }
    return lines;
  }

  // Reconfigured from `path`, the manager stops, records no command and reports the file;
  // the archive stays as it was.
  void expectConfigurationRefused(ManRoot& manager, const std::string& path, const std::string& reported) {
    s_Exit = false;
    Platform::clearRequests();
    write("Mir.Settings.man_ConfigPath", TextVar(path.c_str()));
    commandManager(manager, 10);
    EXPECT_TRUE(s_Exit) << path;
    EXPECT_EQ(manager.lastCommand(), 0);
    EXPECT_EQ(writtenCodes("Mir.State.ev_MessageOut"), (std::vector<int32_t>{10210}));
    const std::string log = takeLog();
    EXPECT_TRUE(contains(log, ") ManRoot::config - error parsing config file " + reported + "\n")) << log;
    ASSERT_NE(manager.archive("Arch1"), nullptr);
    EXPECT_EQ(manager.archive("Arch1")->dpes.size(), 2u) << "the archive stays as it was";
  }
};
