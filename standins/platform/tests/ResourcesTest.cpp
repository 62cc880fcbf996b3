#include "Resources.hxx"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

class ResourcesFile : public ::testing::Test {
 protected:
  void SetUp() override { Resources::reset(); }
  void TearDown() override {
    Resources::reset();
    std::remove(path.c_str());
  }

  void write(const char* text) {
    std::ofstream file(path);
    file << text;
  }

  // Walks the file as a manager with one section of its own does.
  std::vector<std::pair<std::string, std::string>> walk(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    int argc = static_cast<int>(argv.size());
    Resources::begin(argc, argv.data());
    std::vector<std::pair<std::string, std::string>> own;
    auto readOwn = [&own]() {
      if (!Resources::isSection("ZavoClient")) return false;
      for (Resources::getNextEntry(); Resources::cfgState() == CFG_OK; Resources::getNextEntry()) {
        own.emplace_back(Resources::getKeyWord().str(), Resources::getValue().str());
      }
      return Resources::cfgState() != CFG_EOF;
    };
    while (readOwn() || Resources::generalSection()) {
    }
    return own;
  }

  // Its own name per process: ctest runs the cases in parallel processes.
  const std::string path = "platform_resources_test." + std::to_string(getpid()) + ".config";
};

TEST_F(ResourcesFile, ReadsOwnSectionAndGeneralKeys) {
  write(
      "stray = before any section\n"
      "[general]\n"
      "data = \"dataHost:5000\"\n"
      "# comment\n"
      "event = eventHost\n"
      "[ZavoClient]\n"
      "cfgKivNames = \"srv1, srv2\"\n"
      "  cfgMinTime=500  \n"
      "cfgAppRbac = \"a \\\"quoted\\\" text\" trailing\n"
      "no equals sign\n"
      "[other]\n"
      "data = ignored:1\n"
      "[ZavoClient]\n"
      "cfgMinTime = 600\n");
  const auto own = walk({"prog", "-config", path, "-proj", "demo", "-num", "4", "-event", "evHost:6000"});
  const std::vector<std::pair<std::string, std::string>> expected = {{"cfgKivNames", "srv1, srv2"},
                                                                     {"cfgMinTime", "500"},
                                                                     {"cfgAppRbac", "a \"quoted\" text"},
                                                                     {"cfgMinTime", "600"}};
  EXPECT_EQ(own, expected);
  EXPECT_EQ(Resources::getDataHost(), "dataHost");
  EXPECT_EQ(Resources::dataPort(), 5000);
  EXPECT_EQ(Resources::getEventHost(), "evHost");  // the command line wins
  EXPECT_EQ(Resources::eventPort(), 6000);
  EXPECT_EQ(Resources::getProjectName(), "demo");
  EXPECT_EQ(Resources::getManNum(), 4);
  EXPECT_EQ(Resources::ownManId(), ManagerIdentifier(API_MAN, 4));
  EXPECT_FALSE(Resources::helpFlag());
  EXPECT_EQ(Resources::cfgState(), CFG_EOF);
}

TEST_F(ResourcesFile, ValueStreamReadsNumbers) {
  write("[ZavoClient]\ncfgMaxRecvSz = 250 rest\n");
  std::vector<std::string> args = {"prog", "-config", path};
  std::vector<char*> argv = {&args[0][0], &args[1][0], &args[2][0]};
  int argc = 3;
  ASSERT_TRUE(Resources::begin(argc, argv.data()));
  EXPECT_EQ(Resources::getSectionName(), "ZavoClient");
  ASSERT_EQ(Resources::getNextEntry(), CFG_OK);
  int number = 0;
  Resources::getValueStream() >> number;
  EXPECT_EQ(number, 250);
  EXPECT_EQ(Resources::getNextEntry(), CFG_EOF);
  EXPECT_FALSE(Resources::generalSection());
}

TEST_F(ResourcesFile, DefaultsHelpAndMissingFile) {
  const auto own = walk({"prog", "-help", "-path", "/nowhere", "-num"});
  EXPECT_TRUE(own.empty());
  EXPECT_TRUE(Resources::helpFlag());
  EXPECT_EQ(Resources::getConfigFile(), "/nowhere/config/config");
  EXPECT_EQ(Resources::getProjDir(), "/nowhere");
  EXPECT_EQ(Resources::getManNum(), 1);  // "-num" without value
  EXPECT_EQ(Resources::getDataHost(), "localhost");
  EXPECT_EQ(Resources::dataPort(), 4897);
  EXPECT_EQ(Resources::eventPort(), 4998);
}

}  // namespace
