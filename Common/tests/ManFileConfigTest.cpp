/*
 * Tests ManFileConfig's reading of a configuration file into a list of text lines and its walk
 * over that list by section and item. Each test writes its content to a temporary file through the
 * fixture, which deletes every such file when the test ends. ReadCase tables give the expected
 * lines, the file line of each, and which lines were split or held a NUL. The same file is read
 * through initFileConfig and both readFileConfig forms, and all results are compared. The walk
 * tests drive getSection and getItem with a shared index and catch the int they throw.
 */
#include "ManFileConfig.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

// A walk step as the managers make it: a section name, an item, or the `int`
// thrown instead.
struct Step {
  enum Kind { Section, Item };
  Kind kind;
  std::string text;  // the name or item returned; empty when `thrown` is set
  bool thrown = false;
  // The int the step must throw; read only when thrown is set.
  int thrownValue = 0;
  // The index the walk must have reached after this step, -1 once the walk has ended.
  int indexAfter = 0;
};

// Builders for Step; a throwing step returns nothing, so its text stays empty.
Step section(const char* name, int indexAfter) { return {Step::Section, name, false, 0, indexAfter}; }
Step item(const char* text, int indexAfter) { return {Step::Item, text, false, 0, indexAfter}; }
Step sectionThrows(int value, int indexAfter) { return {Step::Section, "", true, value, indexAfter}; }
Step itemThrows(int value, int indexAfter) { return {Step::Item, "", true, value, indexAfter}; }

// The file descriptors the process holds open.
size_t openDescriptors() {
  // Reading /proc/self/fd ties this count to the Linux proc filesystem.
  const std::filesystem::directory_iterator all("/proc/self/fd");
  return static_cast<size_t>(std::distance(begin(all), end(all)));
}

class ManFileConfigTest : public ::testing::Test {
 protected:
  ~ManFileConfigTest() override {
    // Removes each file writeFile made; a failed removal is ignored.
    for (const std::string& path : paths_) std::remove(path.c_str());
  }

  CharString writeFile(const std::string& content) {
    // The process id and a running count make each name new within a test and apart from other
    // test processes, e.g. the third file of pid 42 ends in manfileconfig-42-2.
    const std::string path = ::testing::TempDir() + "manfileconfig-" + std::to_string(getpid()) + "-" +
                             std::to_string(paths_.size());
    // Binary mode keeps \r and NUL bytes as written; the temporary stream is closed at the end of
    // this statement, before any read of the file.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    paths_.push_back(path);
    return CharString(path.c_str());
  }

  // Copies each line's text into std::string so the lists compare with EXPECT_EQ and print on
  // failure.
  static std::vector<std::string> texts(const pvector<CharString*>& lines) {
    std::vector<std::string> result;
    for (int i = 0; i < lines.len(); ++i) result.emplace_back(lines.get(i)->c_str());
    return result;
  }

 private:
  std::vector<std::string> paths_;
};

struct ReadCase {
  const char* name;
  std::string content;
  std::vector<std::string> lines;
  std::vector<int> fileLines;  // of each line, from 1
  // File lines that were too long and came back as more than one piece, each listed once.
  std::vector<int> longLines = {};
  std::vector<std::pair<int, int64_t>> nulLines = {};  // file line, place of its first NUL
};

// `count` lines of `width` characters each, and what their reading gives.
ReadCase manyLines(const char* name, int count, size_t width) {
  // Each line starts with its number and is padded with 'm' to width, e.g. i=7 and width 1000 give
  // "7" followed by 999 m's.
  ReadCase c{name, "", {}, {}};
  for (int i = 0; i < count; ++i) {
    const std::string line = std::to_string(i) + std::string(width - std::to_string(i).size(), 'm');
    c.content += line + "\n";
    c.lines.push_back(line);
    c.fileLines.push_back(i + 1);
  }
  return c;
}

// The reading the file format gives, pieces of long lines included; what it cannot show
// as text (a line in pieces, a NUL byte) is told beside it.
TEST_F(ManFileConfigTest, ReadingKeepsCleanedLinesOfTwoCharactersOrMore) {
  // Pieces hold at most 1023 characters: a 1500-character line gives 1023 and 477, and a
  // 1024-character line leaves a 1-character piece that is dropped like any line under two
  // characters; a NUL ends what is kept of its line.
  std::vector<ReadCase> cases = {
      {"short lines dropped", "a\n\n  \nab\na=\n", {"ab", "a="}, {4, 5}},
      {"carriage return joins", "ke\ry=va\r\nlue\r\n", {"key=va", "lue"}, {1, 2}},
      {"trimmed at both ends", "  \t[dev1] \t\n  x=1  \n", {"[dev1]", "x=1"}, {1, 2}},
      {"comments are lines", "# note\n; other\n", {"# note", "; other"}, {1, 2}},
      {"no line feed at the end", "[d]\nlast", {"[d]", "last"}, {1, 2}},
      {"long line in pieces",
       std::string(1500, 'x') + "\nab\n",
       {std::string(1023, 'x'), std::string(477, 'x'), "ab"},
       {1, 1, 2},
       {1}},
      {"short last piece dropped", std::string(1024, 'y') + "\nab", {std::string(1023, 'y'), "ab"}, {1, 2}, {1}},
      {"long last line without a line feed",
       "ab\n" + std::string(1030, 'q'),
       {"ab", std::string(1023, 'q'), std::string(7, 'q')},
       {1, 2, 2},
       {2}},
      {"a key in a long line's rest",
       "description = " + std::string(1009, 'd') + "dpe = Plant.pressure\n",
       {"description = " + std::string(1009, 'd'), "dpe = Plant.pressure"},
       {1, 1},
       {1}},
      {"1023 characters and a line end are whole",
       std::string(1023, 'z') + "\r\n" + std::string(1022, 'w') + "\r\n" + std::string(1023, 'v') + "\n",
       {std::string(1023, 'z'), std::string(1022, 'w'), std::string(1023, 'v')},
       {1, 2, 3}},
      {"a line that starts with a NUL", "\0\x01" "binary\xff\n"s, {}, {}, {}, {{1, 1}}},
      {"text before a NUL kept",
       "[d]\nab\0cd\0\nx\0\nkey=v\n"s,
       {"[d]", "ab", "key=v"},
       {1, 2, 4},
       {},
       {{2, 3}, {3, 2}}},
      {"a NUL in a long line's second piece",
       std::string(1100, 'n') + std::string(1, '\0') + "rest\n",
       {std::string(1023, 'n'), std::string(77, 'n')},
       {1, 1},
       {1},
       {{1, 1101}}},
  };
  // Across the reader's blocks: a long line over the boundary at 64 KiB.
  cases.push_back(manyLines("lines across blocks", 70, 1000));
  ReadCase across = manyLines("a long line across blocks", 64, 1000);
  across.content += std::string(2000, 'a') + "\n";
  across.lines.insert(across.lines.end(), {std::string(1023, 'a'), std::string(977, 'a')});
  across.fileLines.insert(across.fileLines.end(), {65, 65});
  across.longLines = {65};
  cases.push_back(across);
  for (const ReadCase& c : cases) {
    pvector<CharString*> lines;
    CharString path = writeFile(c.content);
    // initFileConfig gives only a bool, while readFileConfig returns a status and fills a reason;
    // both must yield the same lines.
    EXPECT_TRUE(ManFileConfig::initFileConfig(path, lines)) << c.name;
    EXPECT_EQ(texts(lines), c.lines) << c.name;
    pvector<CharString*> numbered;
    CharString reason;
    // Seeded with 7 to show that readFileConfig appends the line numbers after what the list held;
    // the seed is erased before comparing.
    std::vector<int> fileLines = {7};
    EXPECT_EQ(ManFileConfig::readFileConfig(path, numbered, reason, fileLines), ManFileConfig::READ)
        << c.name;
    EXPECT_EQ(texts(numbered), c.lines) << c.name;
    fileLines.erase(fileLines.begin());
    EXPECT_EQ(fileLines, c.fileLines) << c.name;
    pvector<CharString*> laidOut;
    ManFileConfig::Layout layout;
    // The seeded 9 must stay in front of the long lines found, while fileLines is compared whole.
    layout.longLines = {9};
    EXPECT_EQ(ManFileConfig::readFileConfig(path, laidOut, reason, layout), ManFileConfig::READ) << c.name;
    EXPECT_EQ(texts(laidOut), c.lines) << c.name;
    EXPECT_EQ(layout.fileLines, c.fileLines) << c.name;
    std::vector<int> longLines = {9};
    longLines.insert(longLines.end(), c.longLines.begin(), c.longLines.end());
    EXPECT_EQ(layout.longLines, longLines) << c.name;
    std::vector<std::pair<int, int64_t>> nulLines;
    // Only the line and the place of each NUL record are compared.
    for (const auto& nul : layout.nulLines) nulLines.emplace_back(nul.line, nul.at);
    EXPECT_EQ(nulLines, c.nulLines) << c.name;
  }
}

TEST_F(ManFileConfigTest, ReadingAppendsToTheListAndFailsOnAMissingFile) {
  pvector<CharString*> lines;
  CharString first = writeFile("[a]\nx=1\n");
  CharString second = writeFile("[b]\n");
  ASSERT_TRUE(ManFileConfig::initFileConfig(first, lines));
  ASSERT_TRUE(ManFileConfig::initFileConfig(second, lines));
  // Each read appends after the lines already in the list.
  EXPECT_EQ(texts(lines), (std::vector<std::string>{"[a]", "x=1", "[b]"}));

  CharString missing(::testing::TempDir().append("manfileconfig-no-such-file").c_str());
  // A file that cannot be opened leaves the list as it was.
  EXPECT_FALSE(ManFileConfig::initFileConfig(missing, lines));
  EXPECT_EQ(lines.len(), 3);
  CharString reason;
  // Only readFileConfig tells why, through reason; initFileConfig just returns false.
  EXPECT_EQ(ManFileConfig::readFileConfig(missing, lines, reason), ManFileConfig::NOT_OPENED);
  EXPECT_EQ(reason, "file doesn't exist");
}

// Only a regular file is read; a FIFO without a writer must not hold the
// reading, and a failed read is no end of the file.
TEST_F(ManFileConfigTest, ReadingRefusesAnythingButARegularFileThatReads) {
  const std::string fifo = ::testing::TempDir() + "manfileconfig-fifo-" + std::to_string(getpid());
  // A leftover file of this name would make mkfifo fail.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
  };
  // /proc/self/mem stats as a regular file but its first read fails, so its reason carries the
  // system's error text in parentheses.
  const Case cases[] = {
      {"directory", ::testing::TempDir(), "is not a regular file"},
      {"FIFO", fifo, "is not a regular file"},
      // A regular file whose first read fails.
      {"unreadable", "/proc/self/mem", "can't be read (Input/output error)"},
  };
  // Should the FIFO hold the reading, the alarm ends the test program.
  alarm(10);
  // Counted after mkfifo and before any read, so a descriptor a refused path leaves open shows in
  // the final comparison.
  const size_t descriptors = openDescriptors();
  for (const Case& c : cases) {
    pvector<CharString*> lines;
    // A file read first in each case shows that a refused path leaves earlier lines in the list.
    CharString kept = writeFile("[kept]\n");
    ASSERT_TRUE(ManFileConfig::initFileConfig(kept, lines));
    CharString path(c.path.c_str());
    EXPECT_FALSE(ManFileConfig::initFileConfig(path, lines)) << c.name;
    CharString reason;
    EXPECT_EQ(ManFileConfig::readFileConfig(path, lines, reason), ManFileConfig::REFUSED) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
    EXPECT_EQ(texts(lines), std::vector<std::string>{"[kept]"}) << c.name;
  }
  EXPECT_EQ(openDescriptors(), descriptors) << "a refused file is closed";
  // Cancels the pending alarm once every case has returned.
  alarm(0);
  std::remove(fifo.c_str());
}

struct WalkCase {
  const char* name;
  std::string content;
  std::vector<Step> steps;
};

TEST_F(ManFileConfigTest, WalkGivesSectionsItemsAndThrownEnds) {
  // The index names the next line to look at: a section or item found leaves it just past that
  // line. getItem meets a line starting with '[' by throwing that line's index and leaving index
  // on it, so the next getSection reads it; at the end both throw -1 and set index to -1. A '['
  // line without ']' gives no section and is passed over by getSection.
  const std::vector<WalkCase> cases = {
      {"no section line", "x=1\ny=2\n", {sectionThrows(-1, -1), sectionThrows(-1, -1)}},
      {"items before the first section skipped",
       "x=1\n[dev1]\na=1\nb=2\n",
       {section("dev1", 2), item("a=1", 3), item("b=2", 4), itemThrows(-1, -1), sectionThrows(-1, -1)}},
      {"two section lines in a row",
       "[one]\n[two]\nc=3\n",
       {section("one", 1), itemThrows(1, 1), section("two", 2), item("c=3", 3), itemThrows(-1, -1)}},
      {"open bracket skipped as section, ends items",
       "[dev\n[dev2]\nk=v\n",
       {section("dev2", 2), item("k=v", 3), itemThrows(-1, -1)}},
      {"open bracket after items",
       "[d]\nk=v\n[dev\nz=1\n",
       {section("d", 1), item("k=v", 2), itemThrows(2, 2), sectionThrows(-1, -1)}},
      {"name is the first run without brackets",
       "[[dev1]]\n[dev2] rest\n[ dev 3 ]\n[]\n[]x]\n",
       {section("dev1", 1), section("dev2", 2), section(" dev 3 ", 3), section("", 4), section("x", 5)}},
      {"blanks before the bracket still make a section", "   [dev1]\n", {section("dev1", 1)}},
  };
  for (const WalkCase& c : cases) {
    pvector<CharString*> lines;
    CharString path = writeFile(c.content);
    ASSERT_TRUE(ManFileConfig::initFileConfig(path, lines)) << c.name;
    int index = 0;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      const Step& step = c.steps[i];
      const std::string where = std::string(c.name) + ", step " + std::to_string(i);
      // A step either returns or throws an int; the outcome and the index afterwards are checked
      // either way.
      try {
        const CharString got = step.kind == Step::Section ? ManFileConfig::getSection(lines, index)
                                                          : ManFileConfig::getItem(lines, index);
        EXPECT_FALSE(step.thrown) << where << ": returned " << got.c_str();
        EXPECT_EQ(got.str(), step.text) << where;
      } catch (int thrown) {
        EXPECT_TRUE(step.thrown) << where << ": threw " << thrown;
        EXPECT_EQ(thrown, step.thrownValue) << where;
      }
      EXPECT_EQ(index, step.indexAfter) << where;
    }
  }
}

TEST_F(ManFileConfigTest, NegativeOrPastEndIndexEndsTheWalk) {
  pvector<CharString*> lines;
  CharString path = writeFile("[d]\nk=v\n");
  ASSERT_TRUE(ManFileConfig::initFileConfig(path, lines));
  // -5 lies before the list, and 2 and 7 at or past the end of its two lines; each start must
  // throw and leave index at -1.
  for (int start : {-5, 2, 7}) {
    int index = start;
    EXPECT_THROW(ManFileConfig::getItem(lines, index), int) << start;
    EXPECT_EQ(index, -1);
    index = start;
    EXPECT_THROW(ManFileConfig::getSection(lines, index), int) << start;
    EXPECT_EQ(index, -1);
  }
}

}  // namespace
