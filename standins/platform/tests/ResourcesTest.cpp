#include "Resources.hxx"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "ErrHdl.hxx"
#include "Platform.hxx"
#include "ProjectFixture.hxx"

namespace {

using namespace std::string_literals;

class ResourcesFile : public ::testing::Test {
 protected:
  void SetUp() override { Resources::reset(); }
  void TearDown() override {
    Resources::reset();
    std::remove(path.c_str());
  }

  void write(const std::string& text) {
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

// A value is read to the line's end, a NUL in it included: the platform's text class holds what
// comes before it, the stand-in's readers and the value stream see all of it. A key or a section
// name with a NUL is no name: its line is skipped and reported.
TEST_F(ResourcesFile, AValueKeepsANulAndWhatFollowsIt) {
  write("[ZavoClient]\ncfgMaxRecvSz = 250\0rest\ncfg\0MinTime = 1\n[Zavo\0Client]\nkey = 2\n"s);
  std::vector<std::string> args = {"prog", "-config", path};
  std::vector<char*> argv = {&args[0][0], &args[1][0], &args[2][0]};
  int argc = 3;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(Resources::begin(argc, argv.data()));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Resources: " + path + ":3: line skipped: cfg\\x00MinTime = 1\n" + "Resources: " + path +
                ":4: line skipped: [Zavo\\x00Client]\n");
  ASSERT_EQ(Resources::getNextEntry(), CFG_OK);
  EXPECT_EQ(Resources::getValue(), "250");
  EXPECT_EQ(Resources::getValueText(), "250\0rest"s);
  int number = 0;
  std::string rest;
  Resources::getValueStream() >> number;
  std::getline(Resources::getValueStream(), rest);
  EXPECT_EQ(number, 250);
  EXPECT_EQ(rest, "\0rest"s);
  // The line "key = 2" is an entry of the section before the skipped header.
  ASSERT_EQ(Resources::getNextEntry(), CFG_OK);
  EXPECT_EQ(Resources::getKeyWord(), "key");
  EXPECT_EQ(Resources::getNextEntry(), CFG_EOF);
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

// -num takes a manager number from 0 to 255, -data and -event (and the keys data and event)
// a port from 1 to 65535, in digits and nothing else; any other is reported with the option
// and its text, escaped and quoted (an empty one too), and keeps what was there.
TEST_F(ResourcesFile, CommandLineNumbersAreDigitsOrReported) {
  const std::string num = "Resources: -num is no manager number from 0 to 255, the manager keeps number ";
  const std::string dataPort = "Resources: -data has no port from 1 to 65535, the port stays 4897: ";
  const std::string eventPort = "Resources: -event has no port from 1 to 65535, the port stays 4998: ";
  const struct {
    std::vector<std::string> options;
    int32_t manNum;
    uint16_t dataPort;
    uint16_t eventPort;
    std::string reported;
  } cases[] = {
      {{"-num", "7"}, 7, 4897, 4998, ""},
      {{"-num", "0"}, 0, 4897, 4998, ""},
      {{"-num", "255"}, 255, 4897, 4998, ""},
      {{"-num", "256"}, 1, 4897, 4998, num + "1: '256'\n"},
      {{"-num", "99999999999"}, 1, 4897, 4998, num + "1: '99999999999'\n"},
      {{"-num", "18446744073709551617"}, 1, 4897, 4998, num + "1: '18446744073709551617'\n"},
      {{"-num", "-1"}, 1, 4897, 4998, num + "1: '-1'\n"},
      {{"-num", "abc"}, 1, 4897, 4998, num + "1: 'abc'\n"},
      {{"-num", " 5"}, 1, 4897, 4998, num + "1: ' 5'\n"},
      {{"-num", "+5"}, 1, 4897, 4998, num + "1: '+5'\n"},
      {{"-num", "5 "}, 1, 4897, 4998, num + "1: '5 '\n"},
      {{"-num", ""}, 1, 4897, 4998, num + "1: ''\n"},
      {{"-num", "\x1b[2J"}, 1, 4897, 4998, num + "1: '\\x1B[2J'\n"},
      {{"-num", "4", "-num", "4x"}, 4, 4897, 4998, num + "4: '4x'\n"},
      {{"-data", "h:5000"}, 1, 5000, 4998, ""},
      {{"-data", "h:65535", "-event", "e:1"}, 1, 65535, 1, ""},
      {{"-data", "h:0"}, 1, 4897, 4998, dataPort + "'h:0'\n"},
      {{"-data", "h:65536"}, 1, 4897, 4998, dataPort + "'h:65536'\n"},
      {{"-data", "h: 80"}, 1, 4897, 4998, dataPort + "'h: 80'\n"},
      {{"-data", "h:-1"}, 1, 4897, 4998, dataPort + "'h:-1'\n"},
      {{"-data", "h:"}, 1, 4897, 4998, dataPort + "'h:'\n"},
      {{"-event", "e:+80"}, 1, 4897, 4998, eventPort + "'e:+80'\n"},
      {{"-event", "e:80\t"}, 1, 4897, 4998, eventPort + "'e:80\\x09'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options.back());
    Resources::reset();
    std::vector<std::string> args = {"prog"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    testing::internal::CaptureStderr();
    walk(args);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.reported);
    EXPECT_EQ(Resources::getManNum(), c.manNum);
    EXPECT_EQ(Resources::dataPort(), c.dataPort);
    EXPECT_EQ(Resources::eventPort(), c.eventPort);
  }
}

// The keys data and event of the section "general" read their port as the options do, whole (a
// NUL is no digit); a refused one is reported with the configuration file it is in.
TEST_F(ResourcesFile, GeneralKeysPortsAreDigitsOrReportedWithTheirFile) {
  const std::string data = "Resources: " + path + ": data has no port from 1 to 65535, the port stays 4897: ";
  const std::string event =
      "Resources: " + path + ": event has no port from 1 to 65535, the port stays 4998: ";
  const struct {
    std::string lines;
    uint16_t dataPort;
    uint16_t eventPort;
    std::string reported;
  } cases[] = {
      {"data = h:5000\nevent = e:6000\n", 5000, 6000, ""},
      {"data = h:5000\0junk\n"s, 4897, 4998, data + "'h:5000\\x00junk'\n"},
      {"data = h:5000\0\n"s, 4897, 4998, data + "'h:5000\\x00'\n"},
      {"event = \"e:80\0 x\"\n"s, 4897, 4998, event + "'e:80\\x00 x'\n"},
      {"data = h:\n", 4897, 4998, data + "'h:'\n"},
      {"event = e:0\n", 4897, 4998, event + "'e:0'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reported);
    Resources::reset();
    write("[general]\n" + c.lines);
    testing::internal::CaptureStderr();
    walk({"prog", "-config", path});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.reported);
    EXPECT_EQ(Resources::dataPort(), c.dataPort);
    EXPECT_EQ(Resources::eventPort(), c.eventPort);
  }
}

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
  // Another file is another file, in the same folder too.
  write("more.store", "element Plant.flow FLOAT = 1.5\n");
  EXPECT_TRUE(Platform::store().loadFileOnce((dir + "/more.store").c_str()));
  EXPECT_TRUE(known("Plant.flow"));
}

// The section "general" bounds the value archive with a positive number up to 4294967295, on
// every system (a suite of its own, run on i386 too); another value is reported and leaves the
// default. The store file's history is kept whole beyond the bound.
class ArchiveBoundSetting : public Project {};

TEST_F(ArchiveBoundSetting, BoundsTheValueArchiveAsItsConfigurationSays) {
  const std::string noNumber = "archiveMaxValues is no positive number, the archive keeps its default: ";
  const std::string above = "archiveMaxValues is above 4294967295, the archive keeps its default: ";
  const size_t kept = DpStore::DEFAULT_MAX_ARCHIVED_VALUES;
  const struct {
    std::string value;  // as written in the file
    size_t bound;
    std::string reported;  // after "Resources: <configuration file>: "
    const char* shown;     // the value in the report, when it is not as written
  } cases[] = {
      {"2", 2, "", nullptr},
      {"4294967295", 4294967295u, "", nullptr},
      {"0002", 2, "", nullptr},
      {"0", kept, noNumber, nullptr},
      {"-3", kept, noNumber, nullptr},
      {"many", kept, noNumber, nullptr},
      {"4294967296", kept, above, nullptr},
      {"18446744073709551615", kept, above, nullptr},
      {"99999999999999999999999", kept, above, nullptr},
      // Digits and nothing else: the quotes keep blanks, and a sign is no digit wherever it is.
      {"\" -18446744073709551615\"", kept, noNumber, " -18446744073709551615"},
      {"-18446744073709551615", kept, noNumber, nullptr},
      {"\" -1\"", kept, noNumber, " -1"},
      {"\" -4294967295\"", kept, noNumber, " -4294967295"},
      {"\"\\t-2\"", kept, noNumber, "\\x09-2"},
      {"\" 2\"", kept, noNumber, " 2"},
      {"\"2 \"", kept, noNumber, "2 "},
      {"\"2 3\"", kept, noNumber, "2 3"},
      {"\"- 2\"", kept, noNumber, "- 2"},
      {"\" 4294967296\"", kept, noNumber, " 4294967296"},
      {"+2", kept, noNumber, nullptr},
      {"+4294967296", kept, noNumber, nullptr},
      {"2-", kept, noNumber, nullptr},
      {"2+", kept, noNumber, nullptr},
      {"-0", kept, noNumber, nullptr},
      {"0x10", kept, noNumber, nullptr},
      {"\"\"", kept, noNumber, ""},
      // The value whole: a NUL in it is no digit, nor what follows it.
      {"12\0junk"s, kept, noNumber, "12\\x00junk"},
      {"12\0"s, kept, noNumber, "12\\x00"},
      {"\"12\0 x\""s, kept, noNumber, "12\\x00 x"},
      {"\"\0\""s, kept, noNumber, "\\x00"},
      {"99999999999999999999\0"s, kept, noNumber, "99999999999999999999\\x00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown ? c.shown : c.value);
    SetUp();
    write("config/config",
          std::string("[general]\narchiveMaxValues = ") + c.value + "\nstoreFile = plant.store\n");
    write("plant.store",
          "element Plant.level INT\nhistory Plant.level 1000 = 1\nhistory Plant.level 2000 = 2\n"
          "history Plant.level 3000 = 3\n");
    const std::string shown = c.shown ? c.shown : c.value;
    const std::string reported =
        c.reported.empty() ? "" : "Resources: " + dir + "/config/config: " + c.reported + "'" + shown + "'\n";
    EXPECT_EQ(begin(dir), reported);
    EXPECT_TRUE(opened);
    EXPECT_EQ(Platform::store().maxArchivedValues(), c.bound);
    DpIdentifier level;
    ASSERT_TRUE(Platform::store().getId("Plant.level", level));
    EXPECT_EQ(Platform::store().archived(level)->size(), 3u);
    EXPECT_EQ(Platform::store().archivedValues(), 0u);
    TearDown();
  }
  ErrHdl::reset();
}

TEST_F(Project, ReportsASkippedConfigurationLineEscaped) {
  write("config/config", "[general]\n\x1b[2J\n");
  EXPECT_EQ(begin(dir), "Resources: " + dir + "/config/config:2: line skipped: \\x1B[2J\n");
}

TEST_F(Project, RefusesAConfigurationFileThatIsNoRegularFileOrTooLarge) {
  enum Kind { Folder, Oversized };
  const struct {
    Kind kind;
    std::string reason;
  } cases[] = {
      {Folder, "not a regular file"},
      {Oversized, "larger than " + std::to_string(Resources::MAX_CONFIG_SIZE) + " bytes"},
  };
  for (const auto& c : cases) {
    SetUp();
    const std::string config = dir + "/config/config";
    if (c.kind == Folder) {
      ASSERT_TRUE(std::filesystem::create_directory(config));
    }
    if (c.kind == Oversized) {
      write("config/config", "[general]\n");
      std::filesystem::resize_file(config, Resources::MAX_CONFIG_SIZE + 1);
    }
    EXPECT_EQ(begin(dir), "Resources: cannot read the configuration file " + config + ": " + c.reason + "\n");
    TearDown();
  }
}

TEST_F(Project, ReportsAStoreThatDoesNotLoad) {
  enum Kind { Missing, Text, Folder, Oversized };
  const struct {
    Kind kind;
    std::string text;
    std::string reported;
    bool loaded;
  } cases[] = {
      {Missing, "", "plant.store: cannot be read", false},
      {Text, "element Plant.level FLOAT = 2.5\nelement Plant.level INT\n", "plant.store:2: ", false},
      // The file's text is shown escaped and cut short: it cannot move the cursor or flood the log.
      {Text, "element Plant.level \x1b[2J\n", "plant.store:1: unknown element type '\\x1B[2J'", false},
      {Text, "element Plant.level " + std::string(100000, 'T') + "\n",
       "plant.store:1: unknown element type 'TTT", false},
      {Folder, "", "plant.store: not a regular file", false},
      {Oversized, "", "plant.store: larger than " + std::to_string(DpStore::MAX_FILE_SIZE) + " bytes", false},
  };
  for (const auto& c : cases) {
    SetUp();
    write("config/config", "[general]\nstoreFile = plant.store\n");
    if (c.kind == Text) write("plant.store", c.text);
    if (c.kind == Folder) {
      ASSERT_TRUE(std::filesystem::create_directory(dir + "/plant.store"));
    }
    if (c.kind == Oversized) {
      write("plant.store", "");
      std::filesystem::resize_file(dir + "/plant.store", DpStore::MAX_FILE_SIZE + 1);
    }
    const std::string reported = begin(dir);
    EXPECT_NE(reported.find("Resources: cannot open the project: datapoint store: " + dir + "/" + c.reported),
              std::string::npos)
        << reported;
    EXPECT_LT(reported.size(), 1024u) << "the report is cut short";
    EXPECT_EQ(known("Plant.level"), c.loaded);
    TearDown();
  }
}

// A store that does not load whole is not loaded, and the project counts as one that cannot
// be opened: its configuration reads as empty, so each manager takes its missing-project path.
TEST_F(Project, AStoreThatDoesNotLoadWholeLeavesTheProjectUnopened) {
  const std::string section = "[ZavoClient]\ncfgKivNames = srv1\n";
  const struct {
    const char* name;
    std::string storeFiles;
    std::string more;
    std::string reported;
  } cases[] = {
      {"a bad line after good ones", "storeFile = plant.store\n", "",
       "plant.store:3: unknown element type 'NOSUCHTYPE'"},
      // The project's store files load as one: the first is undone too.
      {"a second file that does not load", "storeFile = more.store\nstoreFile = plant.store\n",
       "element More.x INT = 1\n", "plant.store:3: unknown element type 'NOSUCHTYPE'"},
  };
  for (const auto& c : cases) {
    SetUp();
    Platform::store().loadText("element Own.before INT = 1\n", "own");
    write("config/config", "[general]\n" + c.storeFiles + section);
    write("plant.store",
          "element Plant.level FLOAT = 2.5\nelement Plant.flow FLOAT = 1.5\n"
          "element Plant.valve NOSUCHTYPE\nelement Plant.after INT\n");
    write("more.store", c.more);
    EXPECT_EQ(begin(dir),
              "Resources: cannot open the project: datapoint store: " + dir + "/" + c.reported + "\n")
        << c.name;
    EXPECT_FALSE(opened) << c.name;
    EXPECT_FALSE(known("Plant.level")) << c.name;
    EXPECT_FALSE(known("Plant.after")) << c.name;
    EXPECT_FALSE(known("More.x")) << c.name;
    EXPECT_TRUE(known("Own.before")) << c.name << ": what the store held stays";
    EXPECT_EQ(Resources::cfgState(), CFG_EOF) << c.name << ": no section is read";
    TearDown();
  }
}

}  // namespace
