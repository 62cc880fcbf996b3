/*
 * Tests ManRsrc's start-up handling. init reads -db and -cfg into the global root datapoint name
 * and configuration file, and leaves argc as it was. A project opened with -path must load its
 * store whole or leave no settings at all. Resources and the globals are reset around each case,
 * because init writes process-wide state.
 */
#include "ManRsrc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FreshDirectory.hxx"
#include "ManRoot.h"
#include "SelvaneFixture.h"
#include "zavolibs.h"

namespace {

struct OptionsCase {
  const char* name;
  std::vector<std::string> args;
  const char* db;
  const char* cfg;
};

TEST(ManRsrc, InitTakesDbAndCfgAndLeavesTheArguments) {
  // An option's value is the next argument, whatever it looks like. An option at the end, or one
  // joined to its value, is ignored, and a repeated option takes the last value.
  const std::vector<OptionsCase> cases = {
      {"both", {"Selvane", "-db", "Selvane1", "-cfg", "lib.cfg"}, "Selvane1", "lib.cfg"},
      {"db last is ignored", {"Selvane", "-cfg", "lib.cfg", "-db"}, "", "lib.cfg"},
      {"joined value not recognised", {"Selvane", "-dbSelvane1"}, "", ""},
      {"repeated takes the last", {"Selvane", "-db", "a", "-db", "b"}, "b", ""},
      {"value read as an option name", {"Selvane", "-db", "-cfg", "x"}, "-cfg", "x"},
      {"none", {"Selvane", "-num", "4"}, "", ""},
  };
  for (const OptionsCase& c : cases) {
    Resources::reset();
    g_rootManDpe = "";
    g_sConfigFile = "";
    std::vector<std::string> storage = c.args;
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // argc leaves out the closing null entry of argv.
    int argc = static_cast<int>(storage.size());
    ManRsrc::init(argc, argv.data());
    EXPECT_EQ(g_rootManDpe, c.db) << c.name;
    EXPECT_EQ(g_sConfigFile, c.cfg) << c.name;
    EXPECT_EQ(argc, static_cast<int>(c.args.size())) << c.name;
  }
  // The last case's -num 4 is read into g_rootManNum, and readSection reports false for these
  // arguments.
  EXPECT_EQ(g_rootManNum, 4);
  EXPECT_FALSE(ManRsrc::readSection());
  Resources::reset();
  g_rootManDpe = "";
  g_sConfigFile = "";
}

// A project whose store does not load whole is not opened: Selvane finds no datapoint of its
// own, as without a project, and does not run on the elements before the fault.
using ManRsrcProject = SelvaneFixture;

TEST_F(ManRsrcProject, AStoreThatDoesNotLoadWholeLeavesNoSettings) {
  const std::string project = freshDirectory("selvane_project_");
  ASSERT_FALSE(project.empty());
  std::filesystem::create_directory(project + "/config");
  std::ofstream(project + "/config/config") << "[general]\nstoreFile = plant.store\n";
  // The bad element comes after Plant.level. The lookup at the end shows that elements loaded
  // before it are dropped too.
  std::ofstream(project + "/plant.store") << settingsStore() << "element Plant.level FLOAT = 1\n"
                                          << "element Plant.valve NOSUCHTYPE\n";
  std::vector<std::string> storage = {"Selvane", "-path", project, "-db", "Selvane1"};
  std::vector<char*> argv;
  for (std::string& arg : storage) argv.push_back(arg.data());
  int argc = static_cast<int>(storage.size());
  Resources::reset();
  testing::internal::CaptureStderr();
  ManRsrc::init(argc, argv.data());
  const std::string reported = testing::internal::GetCapturedStderr();
  EXPECT_NE(reported.find("plant.store:15: unknown element type 'NOSUCHTYPE'"), std::string::npos)
      << reported;

  ManRoot root(argc, argv.data());
  bool read = true;
  // With no store loaded, the root datapoint Selvane1 is not found, so dpeGetSettings logs an
  // error and returns false.
  const std::string out = printed([&] { read = root.dpeGetSettings(); });
  EXPECT_FALSE(read);
  EXPECT_EQ(out, "(ERRO at 2012.02.22 21:23:28.045) Selvane1 doesn't exist\n");
  DpIdentifier level;
  EXPECT_FALSE(Platform::store().getId("Plant.level", level));
  Resources::reset();
  std::filesystem::remove_all(project);
}

}  // namespace
