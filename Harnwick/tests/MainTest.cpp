#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverRun.h"

namespace {

constexpr const char* SECTION_TEXT = ") Problems extracting a corresponding section of pvss config\n";
constexpr const char* DB_TEXT = ") Problems extracting DB name of the driver\n";
constexpr const char* NO_DB_TEXT = ") qelDrvRsrce::init: can't find '-db' command line argument\n";

struct RefusalCase {
  const char* name;
  std::string config;
  std::vector<std::string> options;
  std::vector<std::string> lines;  // in this order
  std::vector<std::string> absent;
};

TEST(Main, RefusedStartsReportAndExitWithOne) {
  const std::vector<RefusalCase> cases = {
      {"no section", "[other]\ncfgDefaultTCM = default\n", {"-db", "Drv1"}, {SECTION_TEXT}, {DB_TEXT, NO_DB_TEXT}},
      {"no default tcm", "[ZavoClient]\ncfgKivNames = srv1\n", {"-db", "Drv1"}, {SECTION_TEXT}, {DB_TEXT}},
      {"no -db", FULL_SECTION, {}, {NO_DB_TEXT, DB_TEXT}, {SECTION_TEXT}},
      {"-db without name", FULL_SECTION, {"-db"}, {NO_DB_TEXT, DB_TEXT}, {SECTION_TEXT}},
      {"both missing", "[other]\n", {}, {NO_DB_TEXT, SECTION_TEXT}, {DB_TEXT}},
      {"help without -db", FULL_SECTION, {"-help"}, {NO_DB_TEXT, DB_TEXT}, {"Driver framework:"}},
  };
  for (const RefusalCase& c : cases) {
    const ChildResult child = runDriver(c.config, c.options);
    EXPECT_TRUE(child.exitedWith(1)) << c.name << "\n" << child.output;
    size_t at = 0;
    for (const std::string& line : c.lines) {
      at = child.find(line, at);
      EXPECT_NE(at, std::string::npos) << c.name << ": " << line << "\n" << child.output;
    }
    for (const std::string& text : c.absent) EXPECT_FALSE(child.has(text)) << c.name << ": " << text;
    const bool section = std::string(c.lines.back()) == SECTION_TEXT;
    const std::string error = section ? "error 0 2 28 Problems extracting a corresponding section of pvss config\n"
                                      : "error 0 2 28 Problems extracting DB name of the driver\n";
    EXPECT_TRUE(child.has(error + "exit 1\n")) << c.name << "\n" << child.output;
    EXPECT_FALSE(child.has("======== Config info")) << c.name;
  }
}

TEST(Main, HelpWithFullConfigurationConnectsNothing) {
  const ChildResult child = runDriver(FULL_SECTION, {"-db", "Drv1", "-help"});
  EXPECT_TRUE(child.exitedWith(0)) << child.output;
  EXPECT_TRUE(child.has("Driver framework:\n")) << child.output;
  EXPECT_TRUE(child.has("returned 0\n")) << child.output;
  EXPECT_FALSE(child.has("======== Config info")) << child.output;
  EXPECT_FALSE(child.has("error ")) << child.output;
}

}  // namespace
