/*
 * Exercises ManFiles in a fresh folder whose name holds é and Ж, so each call has to carry UTF-8
 * paths through to the system. Each fixture test gets its own folder and removes it afterwards.
 * The cases cover listing, moving without replacing, removing, changing directory, comparing
 * folders, whether a path can hold files, and the leading-separator test.
 */
#include "ManFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FreshDirectory.hxx"

namespace {

std::filesystem::path native(const std::string& path) {
  // u8path reads the string as UTF-8 on every system, so the test's own file operations reach the
  // same names that ManFiles reaches.
  return std::filesystem::u8path(path);
}

// In a folder whose name has letters outside Windows' ANSI code page, which the narrow
// Windows calls cannot reach: paths are UTF-8 text.
class ManFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An empty result stops the test before anything is made.
    root = freshDirectory("manfiles-test-");
    ASSERT_FALSE(root.empty());
    directory = root + "/" + u8"proj\u00e9_\u0416";
    ASSERT_TRUE(std::filesystem::create_directory(native(directory)));
  }
  // remove_all also takes the subfolders made inside, such as sub.xml and sub.
  void TearDown() override { std::filesystem::remove_all(native(root)); }

  // Each file holds its own name as content; only its existence matters.
  void put(const std::string& name) const { std::ofstream(native(directory + "/" + name)) << name; }
  bool exists(const std::string& name) const {
    return std::filesystem::exists(native(directory + "/" + name));
  }

  std::string root;
  std::string directory;
};

TEST_F(ManFilesTest, ListsTheXmlFilesOfADirectory) {
  // c.txt and d.xml.bak do not end in ".xml". .hidden.xml starts with a dot, which both FNM_PERIOD
  // and isXmlName leave out. The é_Ж name checks the conversion back to UTF-8.
  for (const char* name : {"b.xml", "a.xml", "c.txt", "d.xml.bak", ".hidden.xml", u8"\u00e9_\u0416.xml"})
    put(name);
  // A folder named like an XML file must not be listed. Making it a second time fails because it
  // already exists.
  ASSERT_TRUE(ManFiles::makeDirectory(directory + "/sub.xml"));
  EXPECT_FALSE(ManFiles::makeDirectory(directory + "/sub.xml"));
  EXPECT_TRUE(std::filesystem::is_directory(native(directory + "/sub.xml")));
  // Sorted by bytes: é's UTF-8 bytes lie above ASCII, so that name comes last.
  EXPECT_EQ(ManFiles::listXml(directory),
            (std::vector<std::string>{"a.xml", "b.xml", u8"\u00e9_\u0416.xml"}));
  // A directory that cannot be read gives an empty list, not an error.
  EXPECT_TRUE(ManFiles::listXml(directory + "/missing").empty());
}

TEST_F(ManFilesTest, RemovesAndMovesWithoutReplacing) {
  put("a.xml");
  put("b.xml");
  // b.xml exists, so the move is refused and a.xml stays for the next move.
  EXPECT_FALSE(ManFiles::moveFile(directory + "/a.xml", directory + "/b.xml"));
  EXPECT_TRUE(ManFiles::moveFile(directory + "/a.xml", directory + "/c.xml"));
  EXPECT_FALSE(exists("a.xml"));
  EXPECT_TRUE(exists("c.xml"));
  EXPECT_TRUE(ManFiles::removeFile(directory + "/c.xml"));
  // The second removal fails because the file is already gone.
  EXPECT_FALSE(ManFiles::removeFile(directory + "/c.xml"));
  EXPECT_FALSE(exists("c.xml"));
}

TEST_F(ManFilesTest, ChangesTheWorkingDirectory) {
  // The working directory belongs to the whole process, so it is restored at the end for the tests
  // that follow.
  const auto before = std::filesystem::current_path();
  ASSERT_TRUE(ManFiles::changeDirectory(directory));
  // Compared with the canonical form, since current_path reports the resolved path.
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(native(directory)));
  EXPECT_FALSE(ManFiles::changeDirectory(directory + "/missing"));
  std::filesystem::current_path(before);
}

TEST_F(ManFilesTest, SameDirectoryWithOrWithoutATrailingSeparator) {
  ASSERT_TRUE(ManFiles::makeDirectory(directory + "/sub"));
  struct Case {
    std::string one;
    std::string other;
    bool same;
  };
  // The cases cover a trailing separator, ".." steps, a different subfolder, and a missing path.
  // The missing path is false even against itself, because equivalent reports an error for it.
  const Case cases[] = {
      {directory, directory + "/", true},
      {directory, root + "/" + u8"proj\u00e9_\u0416/sub/..", true},
      {directory + "/sub/", directory + "/sub/../sub", true},
      {directory, directory + "/sub", false},
      {directory + "/missing", directory + "/missing", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.one + " ~ " + c.other);
    EXPECT_EQ(ManFiles::sameDirectory(c.one, c.other), c.same);
  }
}

// Only a folder holds files; the system's reason for anything else (its texts differ
// between systems).
TEST_F(ManFilesTest, OnlyAFolderCanHoldFiles) {
  // A plain file, which cannot hold files.
  put("file");
  struct Case {
    std::string path;
    bool holds;
  };
  // "/missing/sub" fails because its parent is missing. The trailing separator must still count as
  // the folder itself.
  const Case cases[] = {
      {directory, true},
      {directory + "/", true},
      {directory + "/missing", false},
      {directory + "/missing/sub", false},
      {directory + "/file", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ManFiles::cannotHoldFiles(c.path).empty(), c.holds);
  }
}

TEST(ManFilesPaths, LeadingSeparatorMeansUsedAsItIs) {
  struct Case {
    const char* text;
    bool leading;
  };
  // Only the first character counts, so "C:\\data" is false. Empty and null texts are false as
  // well.
  const Case cases[] = {{"/data", true}, {"\\data", true}, {"data", false}, {"", false}, {nullptr, false},
                        {"C:\\data", false}};
  for (const Case& c : cases) {
    // A null text cannot build the trace string, so it is shown as "(null)".
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(ManFiles::startsWithSeparator(c.text), c.leading);
  }
}

}  // namespace
