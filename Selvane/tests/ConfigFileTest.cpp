#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include "Platform.hxx"
#include "PublishFixture.h"

namespace {

using namespace std::string_literals;

// A description of Plant.<element> as dev$<property>.
std::string described(const char* element, const char* property) {
  return std::string("dpe=Plant.") + element + "\nproperty=" + property +
         "\ndirection=in/out\nvalue=double\ntime=longlong\n";
}

class ConfigFileTest : public PublishFixture {
 protected:
  void SetUp() override {
    PublishFixture::SetUp();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    // Of this process: copies of the suite run side by side.
    path_ = ::testing::TempDir() + "selvane_" + name + "." + std::to_string(getpid()) + ".cfg";
    root_->g_manConfigPath = path_.c_str();
  }
  void TearDown() override {
    std::remove(path_.c_str());
    PublishFixture::TearDown();
  }

  void write(const std::string& text) const { std::ofstream(path_) << text; }

  // device$property of every description, in list order, with its index.
  std::vector<std::string> published() const {
    std::vector<std::string> names;
    for (int i = 0; i < root_->gc_DPEs.len(); ++i) {
      const auto* desc = dynamic_cast<const ManDesc*>(root_->gc_DPEs.get(i));
      names.push_back(std::string(desc->toString().c_str()));
      EXPECT_EQ(desc->kivProperty()->desc(), i);
    }
    return names;
  }

  std::string path_;
};

struct FileCase {
  const char* name;
  std::string text;
  std::function<void()> prepare;
  std::vector<std::string> published;
  int result;
  std::string printed;  // "<file>" for the file's path
};

void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.name;
}

class ConfigFileTable : public ConfigFileTest, public ::testing::WithParamInterface<FileCase> {};

// What the file describes is built; what it leaves out without a description is told with
// the file and its lines.
TEST_P(ConfigFileTable, BuildsTheDescriptionsOfTheFile) {
  const FileCase& c = GetParam();
  write(c.text);
  if (c.prepare) c.prepare();
  int result = 0;
  const std::string out = printed([&] { result = root_->config(); });
  EXPECT_EQ(result, c.result);
  EXPECT_EQ(published(), c.published);
  EXPECT_EQ(untimed(out), std::regex_replace(c.printed, std::regex("<file>"), path_));
}

const FileCase kFiles[] = {
    {"TwoDescriptionsInFileOrder",
     "[dev1]\n" + described("level", "level") + described("count", "count"),
     nullptr,
     {"dev1$level", "dev1$count"},
     0,
     ""},
    {"ItemsBeforeTheFirstDpeBelongToIt",
     "[dev1]\nproperty=level\ndpe=Plant.level\ndirection=out\nvalue=double\ntime=longlong\n",
     nullptr,
     {"dev1$level"},
     0,
     ""},
    {"DpeInsideAValueStartsADescription",
     "[dev1]\n" + described("level", "level") + "alias=Xdpe=1\n",
     nullptr,
     {"dev1$level"},
     -1,
     "(ERRO) ManRoot::config - dev1 - no property name found\n"},
    {"SectionFollowedBySectionEndsTheReading",
     "[dev1]\n" + described("level", "level") + "[dev2]\n[dev3]\n" + described("count", "count"),
     nullptr,
     {"dev1$level"},
     0,
     "(WARN) ManRoot::config - <file>:7: [dev2] holds no item, so the reading ends: the file's lines "
     "from 8 on are not read\n"},
    {"SectionLineAtTheEnd",
     "[dev1]\n" + described("level", "level") + "\n[dev2]\n",
     nullptr,
     {"dev1$level"},
     0,
     "(WARN) ManRoot::config - <file>:8: [dev2] holds no item\n"},
    {"FailedDescriptionIsLoggedAndTheNextBuilt",
     "[dev1]\ndpe=Plant.level\ndirection=in\n" + described("count", "count"),
     nullptr,
     {"dev1$count"},
     -1,
     "(ERRO) ManRoot::config - dev1 - no property name found\n"},
    {"SectionWithoutDpeBuildsNothing",
     "[dev1]\nproperty=level\n[dev2]\n" + described("level", "level"),
     nullptr,
     {"dev2$level"},
     0,
     "(WARN) ManRoot::config - <file>:1-2: [dev1] has no \"dpe=\" item, it describes nothing\n"},
    {"DescriptionWithoutItsDpeLine",
     "[Boiler]\nproperty=Temperature\n\nvalue=double\ntime=longlong\n[dev2]\n" + described("level", "level") +
         "[\x1B[2J]\nproperty=count\n",
     nullptr,
     {"dev2$level"},
     0,
     "(WARN) ManRoot::config - <file>:1-5: [Boiler] has no \"dpe=\" item, it describes nothing\n"
     "(WARN) ManRoot::config - <file>:12-13: [\\x1B] has no \"dpe=\" item, it describes nothing\n"},
    {"NoSectionLine",
     described("level", "level"),
     nullptr,
     {},
     0,
     "(WARN) ManRoot::config - <file>:1-5: outside any section, not read\n"},
    {"ItemsBeforeTheFirstSectionLine",
     "# the plant\n\n" + described("count", "count") + "[dev1]\n" + described("level", "level"),
     nullptr,
     {"dev1$level"},
     0,
     "(WARN) ManRoot::config - <file>:1-7: outside any section, not read\n"},
    {"SectionLineWithoutItsBracket",
     "[dev1]\n" + described("level", "level") + "[dev2\n" + described("count", "count") + "[dev3]\n" +
         described("count", "count"),
     nullptr,
     {"dev1$level", "dev3$count"},
     0,
     "(WARN) ManRoot::config - <file>:7-12: outside any section, not read\n"},
    {"EmptyFile", "", nullptr, {}, 0, "(WARN) ManRoot::config - <file>: empty file, nothing is described\n"},
    {"FileOfBlankLines",
     "\n \n\t\n",
     nullptr,
     {},
     0,
     "(WARN) ManRoot::config - <file>: empty file, nothing is described\n"},
    // The rest of a long line is read as a line of its own, as the format gives: told.
    {"LongLineReadInPieces",
     "[dev1]\n" + described("level", "level") + "# " + std::string(1021, 'c') +
         "dpe=Plant.count\nproperty=count\n" + "direction=in/out\nvalue=double\ntime=longlong\n",
     nullptr,
     {"dev1$level", "dev1$count"},
     0,
     "(WARN) ManRoot::config - <file>:7: longer than 1023 characters, read in pieces of 1023, each a line of "
     "its own\n"},
    {"LineThatStartsWithANul",
     "\0\x01"
     "binary\xff\n"s,
     nullptr,
     {},
     0,
     "(WARN) ManRoot::config - <file>:1: a line that is no text (a NUL byte at its character 1)\n"
     "(WARN) ManRoot::config - <file>: no line of text, nothing is described\n"},
    {"LinesThatAreNoTextOrLongInFileOrder",
     "#\0x\n#"s + std::string(1100, 'c') + "\n[dev1]\n" + described("level", "level") +
         "value=double\0float\n"s,
     nullptr,
     {"dev1$level"},
     0,
     "(WARN) ManRoot::config - <file>:1: a line that is no text (a NUL byte at its character 2)\n"
     "(WARN) ManRoot::config - <file>:2: longer than 1023 characters, read in pieces of 1023, each a line of "
     "its own\n"
     "(WARN) ManRoot::config - <file>:9: a line that is no text (a NUL byte at its character 13)\n"
     "(WARN) ManRoot::config - <file>:2: outside any section, not read\n"},
    {"ExitBeforeTheFirstDescription",
     "[dev1]\n" + described("level", "level"),
     [] { s_Exit = true; },
     {},
     0,
     ""},
    {"ExitKeepsTheFailureSoFar",
     "[dev1]\n" + described("level", "level") + described("count", "count"),
     [] {
       // The first description's read stops the manager and fails.
       Platform::script(DpRequestKind::Get,
                        DpReaction::answer([](const DpRequest&, DpMsgAnswer&) { s_Exit = true; }));
     },
     {},
     -1,
     "(ERRO) ManRoot::config - dpeAnswer::get - dpeAnswer::dpeGetDescValue - dpGet/Set/Connect failure\n"},
};

INSTANTIATE_TEST_SUITE_P(ConfigFile, ConfigFileTable, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigFileTest, MissingFileIsACriticalFault) {
  int result = 0;
  const std::string out = printed([&] { result = root_->config(); });
  EXPECT_EQ(result, -1);
  EXPECT_EQ(untimed(out), "(ERRO) ManRoot::config - " + path_ + " file doesn't exist\n");
}

// Anything but a regular file that reads is refused as a missing one is: a
// directory (an empty `Settings.man_ConfigPath` names the project directory),
// a FIFO, which would block the start, or a file whose read fails.
TEST_F(ConfigFileTest, FileThatIsNoReadableRegularFileIsACriticalFault) {
  const std::string fifo = path_ + ".fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string cases[][2] = {
      {::testing::TempDir(), " is not a regular file"},
      {fifo, " is not a regular file"},
      {"/proc/self/mem", " can't be read (Input/output error)"},
  };
  // Should the FIFO hold the reading, the alarm ends the test program.
  alarm(10);
  for (const auto& c : cases) {
    root_->g_manConfigPath = c[0].c_str();
    int result = 0;
    const std::string out = printed([&] { result = root_->config(); });
    EXPECT_EQ(result, -1) << c[0];
    EXPECT_EQ(untimed(out), "(ERRO) ManRoot::config - " + c[0] + c[1] + "\n");
  }
  alarm(0);
  std::remove(fifo.c_str());
}

TEST_F(ConfigFileTest, DescriptionIndexOutsideTheListThrowsZero) {
  write("[dev1]\n" + described("level", "level"));
  ASSERT_EQ(root_->config(), 0);
  EXPECT_EQ(ManRoot::desc(0), root_->gc_DPEs.get(0));
  for (int bad : {-1, 1}) {
    try {
      ManRoot::desc(bad);
      ADD_FAILURE() << bad;
    } catch (int thrown) {
      EXPECT_EQ(thrown, 0);
    }
  }
}

}  // namespace
