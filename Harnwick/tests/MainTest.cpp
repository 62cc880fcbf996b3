/*
 * Runs the driver's entry in a child process for starts it must refuse, for help with a complete
 * configuration, and for a store that does not load whole. Each case checks the exit code, the
 * lines printed in order, the lines that must be absent, and the error record printed just before
 * "exit <code>" by the exit handler of runDriver.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DriverRun.h"
#include "TempFile.h"

namespace {

// Each text starts at the ")" that closes the log line's time stamp, so the match holds whatever
// time the child prints.
constexpr const char* SECTION_TEXT = ") Problems extracting a corresponding section of pvss config\n";
constexpr const char* DB_TEXT = ") Problems extracting DB name of the driver\n";
constexpr const char* NO_DB_TEXT = ") qelDrvRsrce::init: can't find '-db' command line argument\n";

struct RefusalCase {
  const char* name;
  std::string config;
  std::vector<std::string> options;
  // Each line is searched from where the one before it was found, so a case fails if its lines
  // come out in another order.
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
    // The case's last expected line picks the error record. For example, "both missing" ends with
    // SECTION_TEXT, so the section error must come right before "exit 1"; "no -db" ends with
    // DB_TEXT, so the DB name error must.
    const bool section = std::string(c.lines.back()) == SECTION_TEXT;
    const std::string error = section ? "error 0 2 28 Problems extracting a corresponding section of pvss config\n"
                                      : "error 0 2 28 Problems extracting DB name of the driver\n";
    EXPECT_TRUE(child.has(error + "exit 1\n")) << c.name << "\n" << child.output;
    // No refused start gets as far as printing its configuration.
    EXPECT_FALSE(child.has("======== Config info")) << c.name;
  }
}

// Here the entry returns normally, so "returned 0" is printed rather than the exit handler's
// lines, and no error record is printed.
TEST(Main, HelpWithFullConfigurationConnectsNothing) {
  const ChildResult child = runDriver(FULL_SECTION, {"-db", "Drv1", "-help"});
  EXPECT_TRUE(child.exitedWith(0)) << child.output;
  EXPECT_TRUE(child.has("Driver framework:\n")) << child.output;
  EXPECT_TRUE(child.has("returned 0\n")) << child.output;
  EXPECT_FALSE(child.has("======== Config info")) << child.output;
  EXPECT_FALSE(child.has("error ")) << child.output;
}

// A project whose store does not load whole is not opened: the driver finds no section of its own.
TEST(Main, AStoreThatDoesNotLoadWholeIsAMissingProject) {
  const TempFile store(
      "element HarnwickDemo.drv_Num INT = 0\nelement Plant.speed INT\nelement Plant.valve NOSUCHTYPE\n");
  const std::string config = std::string("[general]\nstoreFile = ") + store.path() + "\n" + FULL_SECTION;
  // Although -help is given, the help banner must not appear: the start is refused before help is
  // printed.
  const ChildResult child = runDriver(config, {"-db", "Drv1", "-help"});
  EXPECT_TRUE(child.exitedWith(1)) << child.output;
  EXPECT_TRUE(child.has(std::string("Resources: cannot open the project: datapoint store: ") + store.path() +
                        ":3: unknown element type 'NOSUCHTYPE'\n"))
      << child.output;
  EXPECT_TRUE(child.has(SECTION_TEXT)) << child.output;
  EXPECT_FALSE(child.has("Driver framework:")) << child.output;
}

}  // namespace
