#include "RegularFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

class RegularFilePosix : public ::testing::Test {
 protected:
  ~RegularFilePosix() override { std::remove(path_.c_str()); }

  const std::string path_ = ::testing::TempDir() + "regularfile-" + std::to_string(getpid());
};

// Sparse files past 2 and 4 GiB: a 32-bit file status cannot hold their size, and the opener
// would refuse them as not regular.
TEST_F(RegularFilePosix, OpensARegularFileOfAnySize) {
  struct Case {
    const char* name;
    int64_t size;
  };
  const Case cases[] = {
      {"one byte", 1},
      {"past 2 GiB", int64_t{3} << 30},
      {"past 4 GiB", (int64_t{4} << 30) + 1},
  };
  std::ofstream(path_, std::ios::binary) << '\0';
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::truncate64(path_.c_str(), c.size), 0) << std::strerror(errno);
    bool notRegular = true;
    std::FILE* file = openRegularFile(path_.c_str(), notRegular);
    EXPECT_FALSE(notRegular);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), 0);
    std::fclose(file);
  }
}

}  // namespace
