// What only the toolkit's Windows sources do.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "ManProcessIds.h"
#include "ManUtcOffset.h"
#include "RegularFile.h"

namespace {

// The C runtime's zone from a TZ text, restored afterwards.
class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    if (const char* saved = std::getenv("TZ")) saved_ = saved;
    _putenv_s("TZ", zone);
    _tzset();
  }
  ~ScopedZone() {
    _putenv_s("TZ", saved_ ? saved_->c_str() : "");
    _tzset();
  }
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

TEST(ManUtcOffsetWindows, TheOffsetFollowsTheZone) {
  // 2012-02-22 21:23:28 UTC.
  constexpr int64_t kMoment = 1329945808;
  {
    const ScopedZone zone("CET-1");
    EXPECT_EQ(utcOffsetSeconds(kMoment), 3600);
  }
  {
    const ScopedZone zone("EST5");
    EXPECT_EQ(utcOffsetSeconds(kMoment), -5 * 3600);
  }
}

TEST(ManProcessIdsWindows, EachThreadHasItsOwnId) {
  int32_t other = 0;
  std::thread([&other] { other = ManProcessIds::threadId(); }).join();
  EXPECT_NE(ManProcessIds::threadId(), 0);
  EXPECT_NE(other, ManProcessIds::threadId());
  EXPECT_EQ(ManProcessIds::processId(), static_cast<int32_t>(GetCurrentProcessId()));
}

// A device opens as a file does, and read, NUL would pass for an empty file;
// a folder is no missing file. Paths are UTF-8, names outside the ANSI code page included.
TEST(RegularFileWindows, OnlyARegularFileOpens) {
  struct Case {
    std::string path;
    bool opens;
    bool notRegular;
  };
  const std::string folder = u8"proj\u00e9_\u0416";
  // Left by a run that failed half-way, it is taken as it is.
  std::filesystem::create_directory(std::filesystem::u8path(folder));
  for (const std::string& name : {std::string("regular_file_test.txt"), folder + "/regular_file_test.txt"}) {
    std::ofstream written(std::filesystem::u8path(name));
    ASSERT_TRUE(written);
  }
  const Case cases[] = {
      {"regular_file_test.txt", true, false},
      {folder + "/regular_file_test.txt", true, false},
      {"NUL", false, true},
      {".", false, true},
      {folder, false, true},
      {"no_such_file.txt", false, false},
      {"proj\xe9_/regular_file_test.txt", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    bool notRegular = !c.notRegular;
    std::FILE* file = openRegularFile(c.path.c_str(), notRegular);
    EXPECT_EQ(file != nullptr, c.opens);
    EXPECT_EQ(notRegular, c.notRegular);
    if (file != nullptr) std::fclose(file);
  }
  std::remove("regular_file_test.txt");
  std::filesystem::remove_all(std::filesystem::u8path(folder));
}

}  // namespace
