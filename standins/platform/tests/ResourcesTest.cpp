#include "Resources.hxx"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "Platform.hxx"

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
  EXPECT_EQ(Resources::getProjDir(), "/nowhere/");
  EXPECT_EQ(Resources::getManNum(), 1);  // "-num" without value
  EXPECT_EQ(Resources::getDataHost(), "localhost");
  EXPECT_EQ(Resources::dataPort(), 4897);
  EXPECT_EQ(Resources::eventPort(), 4998);
}

// A project directory of the test's own: config/config and the files it names.
class Project : public ::testing::Test {
 protected:
  void SetUp() override {
    Resources::reset();
    Platform::reset();
    char pattern[] = "/tmp/platform_project_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(mkdir((dir + "/config").c_str(), 0700), 0);
  }
  void TearDown() override {
    Resources::reset();
    Platform::reset();
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }

  // Resources::begin on the project, with what it reported on standard error.
  std::string begin(const std::string& path) {
    std::vector<std::string> args = {"prog", "-path", path};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    int argc = static_cast<int>(argv.size());
    testing::internal::CaptureStderr();
    Resources::begin(argc, argv.data());
    return testing::internal::GetCapturedStderr();
  }

  bool known(const char* name) {
    DpIdentifier id;
    return Platform::store().getId(name, id);
  }

  std::string dir;
};

TEST_F(Project, LoadsTheStoreItsConfigurationNamesFromTheProjectDirectory) {
  write("config/config", "[general]\nstoreFile = plant.store\n[Driver]\naddressFile = config/addresses\n");
  write("plant.store", "element Plant.level FLOAT = 2.5\n");
  EXPECT_EQ(begin(dir), "");
  EXPECT_EQ(Resources::getProjDir().str(), dir + "/");
  EXPECT_TRUE(known("Plant.level"));
  EXPECT_EQ(Resources::projectFile("config/addresses").str(), dir + "/config/addresses");
  EXPECT_EQ(Resources::projectFile("/etc/hosts"), "/etc/hosts");
}

TEST_F(Project, AStoreLoadedBeforeIsNotLoadedAgain) {
  write("config/config", "[general]\nstoreFile = plant.store\n");
  write("plant.store", "element Plant.level FLOAT = 2.5\n");
  // As a demo does: the store first, by another path, then the manager's start.
  Platform::store().loadFile((dir + "/./plant.store").c_str());
  EXPECT_EQ(begin(dir + "/"), "");
  EXPECT_TRUE(known("Plant.level"));
  // A cleared store takes it again.
  Platform::store().clear();
  EXPECT_TRUE(Platform::store().loadFileOnce((dir + "/plant.store").c_str()));
  EXPECT_FALSE(Platform::store().loadFileOnce((dir + "/plant.store").c_str()));
}

TEST_F(Project, ReportsASkippedConfigurationLineEscaped) {
  write("config/config", "[general]\n\x1b[2J\n");
  EXPECT_EQ(begin(dir), "Resources: " + dir + "/config/config:2: line skipped: \\x1B[2J\n");
}

TEST_F(Project, RefusesAConfigurationFileThatIsNoRegularFileOrTooLarge) {
  enum Kind { Directory, Fifo, Oversized };
  const struct {
    Kind kind;
    std::string reason;
  } cases[] = {
      {Directory, "not a regular file"},
      // A blocking open would wait for a writer for ever.
      {Fifo, "not a regular file"},
      {Oversized, "larger than " + std::to_string(Resources::MAX_CONFIG_SIZE) + " bytes"},
  };
  for (const auto& c : cases) {
    // A project of its own per case; the fixture removes the last one.
    TearDown();
    SetUp();
    const std::string config = dir + "/config/config";
    if (c.kind == Directory) {
      ASSERT_EQ(mkdir(config.c_str(), 0700), 0);
    }
    if (c.kind == Fifo) {
      ASSERT_EQ(mkfifo(config.c_str(), 0600), 0);
    }
    if (c.kind == Oversized) {
      write("config/config", "[general]\n");
      ASSERT_EQ(truncate(config.c_str(), Resources::MAX_CONFIG_SIZE + 1), 0);
    }
    EXPECT_EQ(begin(dir), "Resources: cannot read the configuration file " + config + ": " + c.reason + "\n");
  }
}

TEST_F(Project, ReportsAStoreThatDoesNotLoad) {
  enum Kind { Missing, Text, Fifo, Oversized };
  const struct {
    Kind kind;
    std::string text;
    std::string reported;
    bool loaded;  // what came before the fault
  } cases[] = {
      {Missing, "", "plant.store: cannot be read", false},
      {Text, "element Plant.level FLOAT = 2.5\nelement Plant.level INT\n", "plant.store:2: ", true},
      // The file's text is shown escaped and cut short: it cannot move the cursor or flood the log.
      {Text, "element Plant.level \x1b[2J\n", "plant.store:1: unknown element type '\\x1B[2J'", false},
      {Text, "element Plant.level " + std::string(100000, 'T') + "\n",
       "plant.store:1: unknown element type 'TTT", false},
      // A blocking open would wait for a writer for ever.
      {Fifo, "", "plant.store: not a regular file", false},
      {Oversized, "", "plant.store: larger than " + std::to_string(DpStore::MAX_FILE_SIZE) + " bytes", false},
  };
  for (const auto& c : cases) {
    // A project of its own per case; the fixture removes the last one.
    TearDown();
    SetUp();
    write("config/config", "[general]\nstoreFile = plant.store\n");
    if (c.kind == Text) write("plant.store", c.text);
    if (c.kind == Fifo) {
      ASSERT_EQ(mkfifo((dir + "/plant.store").c_str(), 0600), 0);
    }
    // A sparse file: no disk space taken.
    if (c.kind == Oversized) {
      write("plant.store", "");
      ASSERT_EQ(truncate((dir + "/plant.store").c_str(), DpStore::MAX_FILE_SIZE + 1), 0);
    }
    const std::string reported = begin(dir);
    EXPECT_NE(reported.find("Resources: datapoint store: " + dir + "/" + c.reported), std::string::npos)
        << reported;
    EXPECT_LT(reported.size(), 1024u);
    EXPECT_EQ(known("Plant.level"), c.loaded);
  }
}

}  // namespace
