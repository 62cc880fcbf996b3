#include "ManRsrc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zavolibs.h"

namespace {

struct OptionsCase {
  const char* name;
  std::vector<std::string> args;
  const char* db;
  const char* cfg;
};

TEST(ManRsrc, InitTakesDbAndCfgAndLeavesTheArguments) {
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
    int argc = static_cast<int>(storage.size());
    ManRsrc::init(argc, argv.data());
    EXPECT_EQ(g_rootManDpe, c.db) << c.name;
    EXPECT_EQ(g_sConfigFile, c.cfg) << c.name;
    EXPECT_EQ(argc, static_cast<int>(c.args.size())) << c.name;
  }
  EXPECT_EQ(g_rootManNum, 4);
  EXPECT_FALSE(ManRsrc::readSection());
  Resources::reset();
  g_rootManDpe = "";
  g_sConfigFile = "";
}

}  // namespace
