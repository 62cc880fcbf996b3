/*
 * Google Test cases for the FileUtils functions, each run against files, links, folders and pipes
 * made inside a TempDir. They pin down name stripping with both separators, which objects
 * fileExists accepts, and how readFileLines appends lines while readFileContent replaces its
 * vector. They also check the exact exception texts, including that a failed read leaves the
 * caller's container as it was.
 */
#include "FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <future>
#include <regex>

#include <gtest/gtest.h>

#include "TempDir.h"
#include "UtilException.h"

namespace Zavo {
namespace Util {
namespace FileUtils {
namespace {

TEST(FileUtilsTest, StripsEverythingUpToTheLastSeparator) {
  const struct {
    std::string path, name;
  } cases[] = {
      {"logs/app/Logger.txt", "Logger.txt"},
      {"C:\\dir\\x.txt", "x.txt"},
      {"a/b\\c", "c"},
      {"a\\b/c", "c"},
      {"dir/", ""},
      {"name", "name"},
      {"", ""},
      {"/", ""},
  };
  // Either separator counts, whichever comes last; a trailing separator leaves an empty name.
  for (const auto& c : cases) EXPECT_EQ(c.name, stripDirFromFileName(c.path)) << c.path;
}

TEST(FileUtilsTest, FileExistsForAnyObjectWithStatus) {
  TempDir dir;
  const std::string file = dir.write("f", "x");
  std::filesystem::create_symlink(file, dir.path("link"));
  // Links are followed: one to an existing file exists, one to an absent target does not.
  std::filesystem::create_symlink(dir.path("absent"), dir.path("dangling"));
  // Past 2 GiB: a 32-bit file status cannot hold the size.
  const std::string large = dir.write("large", "");
  // 3 << 30 is 3221225472 bytes, above 2147483647, the largest signed 32-bit size.
  ASSERT_EQ(0, ::truncate64(large.c_str(), int64_t{3} << 30)) << std::strerror(errno);
  EXPECT_TRUE(fileExists(file));
  EXPECT_TRUE(fileExists(large));
  EXPECT_TRUE(fileExists(dir.root().string()));
  EXPECT_TRUE(fileExists(dir.path("link")));
  EXPECT_FALSE(fileExists(dir.path("dangling")));
  EXPECT_FALSE(fileExists(dir.path("absent")));
  EXPECT_FALSE(fileExists(""));
}

TEST(FileUtilsTest, ReadFileLinesAppendsLinesWithoutTheirNewline) {
  const struct {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\n\nb", {"old", "a", "", "b"}},
      {"a\nb\n", {"old", "a", "b"}},
      {"a\r\nb\r\n", {"old", "a\r", "b\r"}},
      {"", {"old"}},
      {"\n", {"old", ""}},
      {std::string("x\0y\n", 4), {"old", std::string("x\0y", 3)}},
  };
  TempDir dir;
  for (const auto& c : cases) {
    // Starting from "old" shows the lines are appended; a final newline ends the last line without
    // adding an empty one, and "\r" and zero bytes stay in the text.
    std::vector<std::string> lines = {"old"};
    readFileLines(dir.write("lines", c.content), lines);
    EXPECT_EQ(c.lines, lines);
  }
}

TEST(FileUtilsTest, ReadFileLinesNamesTheFileAndThePlaceOfTheFailure) {
  TempDir dir;
  // Relative steps stay in the text; a folder is no readable text file.
  for (const std::string& name :
       {(dir.root() / ".." / dir.root().filename() / "absent.txt").string(), dir.root().string()}) {
    std::vector<std::string> lines = {"old"};
    try {
      readFileLines(name, lines);
      ADD_FAILURE() << "no exception for " << name;
    } catch (const UtilException& e) {
      const std::string message = e.what();
      const std::string head = "Unable to open file: " + name + " from src/zavo-util/FileUtils:";
      EXPECT_EQ(head, message.substr(0, head.size()));
      // The text after the source name must be a positive decimal number, whatever its value.
      EXPECT_TRUE(std::regex_match(message.substr(head.size()), std::regex("[1-9][0-9]*"))) << message;
    }
    // A failed read adds nothing to the vector.
    EXPECT_EQ(std::vector<std::string>{"old"}, lines);
  }
}

TEST(FileUtilsTest, ReadFileContentReplacesTheVectorWithTheFileBytes) {
  const struct {
    std::string content;
  } cases[] = {{""}, {std::string("\x00\xff", 2)}, {"a\r\nb"}, {std::string(100000, '\x81')}};
  TempDir dir;
  for (const auto& c : cases) {
    // The placeholder bytes must vanish even for the empty file, so the vector is replaced rather
    // than appended to.
    std::vector<signed char> content = {7, 7, 7};
    readFileContent(dir.write("bytes", c.content), content);
    EXPECT_EQ(std::vector<signed char>(c.content.begin(), c.content.end()), content) << c.content.size();
  }
}

TEST(FileUtilsTest, ReadFileContentFailuresLeaveTheVectorUnchanged) {
  TempDir dir;
  // The name alone runs far past 1023 characters, so the expected message is the formatted text
  // cut at that length.
  const std::string longName = dir.path(std::string(200, 'n')) + "/" + std::string(1000, 'm');
  const struct {
    std::string name, message;
  } cases[] = {
      {dir.path("absent"), "File " + dir.path("absent") + " does not exist"},
      // A folder opens, but has no size to read.
      {dir.root().string(), "File " + dir.root().string() + " does not exist"},
      // The text is cut like every formatted text.
      {longName, ("File " + longName + " does not exist").substr(0, 1023)},
  };
  for (const auto& c : cases) {
    std::vector<signed char> content = {7};
    try {
      readFileContent(c.name, content);
      ADD_FAILURE() << "no exception for " << c.name;
    } catch (const UtilException& e) {
      EXPECT_EQ(c.message, e.what());
    }
    EXPECT_EQ(std::vector<signed char>{7}, content);
  }
}

TEST(FileUtilsTest, ReadFileContentRefusesAFileLargerThanTheAddressSpace) {
  // Only a 32-bit size_t can fail to hold the file size.
  if (sizeof(size_t) > 4) GTEST_SKIP() << "a 64-bit address space holds any file";
  TempDir dir;
  // Past 4 GiB: cut to a 32-bit size it would read as its first byte.
  const std::string huge = dir.write("huge", "x");
  // (4 << 30) + 1 is 4294967297; taken modulo 2^32 it would become 1, a read of just the first
  // byte.
  ASSERT_EQ(0, ::truncate64(huge.c_str(), (int64_t{4} << 30) + 1)) << std::strerror(errno);
  std::vector<signed char> content = {7};
  EXPECT_THROW(readFileContent(huge, content), UtilException);
  EXPECT_EQ(std::vector<signed char>{7}, content);
}

TEST(FileUtilsTest, ReadFileContentRefusesANamedPipeWithoutWaitingForAWriter) {
  TempDir dir;
  const std::string pipe = dir.path("pipe");
  ASSERT_EQ(0, ::mkfifo(pipe.c_str(), 0600));
  std::vector<signed char> content = {7};
  // The read runs on its own thread, so a blocking open cannot hang the test itself.
  std::future<std::string> failure = std::async(std::launch::async, [&] {
    try {
      readFileContent(pipe, content);
      return std::string("no exception");
    } catch (const UtilException& e) {
      return std::string(e.what());
    }
  });
  // Ten seconds is only the limit for calling it blocked; a refused pipe returns at once.
  if (failure.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "blocked until a writer came";
    // Opening the other end releases the blocked open, so the reader can end.
    ::close(::open(pipe.c_str(), O_WRONLY));
  }
  // get waits for the thread, which by now has returned either way.
  EXPECT_EQ("File " + pipe + " does not exist", failure.get());
  EXPECT_EQ(std::vector<signed char>{7}, content);
}

}  // namespace
}  // namespace FileUtils
}  // namespace Util
}  // namespace Zavo
