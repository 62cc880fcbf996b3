#include "AddressFile.hxx"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace {

TEST(AddressFile, ReadsOneConfigurationPerLine) {
  const auto configs = parseAddressConfigs(
      "# element type mode subindex poll address\n"
      "\n"
      "Dev.in 2003 4 1 500 Dev$Prop:default$tag:q/arg:conv \n"
      "  Dev.out\t1003 1 0 0 Dev $ Prop $ tag\n",
      "drv.addr");
  ASSERT_EQ(configs.size(), 2u);
  EXPECT_EQ(configs[0].element, "Dev.in");
  EXPECT_EQ(configs[0].transformationType, 2003);
  EXPECT_EQ(configs[0].mode, 4);
  EXPECT_EQ(configs[0].subindex, 1);
  EXPECT_EQ(configs[0].pollMs, 500u);
  EXPECT_EQ(configs[0].address, "Dev$Prop:default$tag:q/arg:conv");
  EXPECT_EQ(configs[1].address, "Dev $ Prop $ tag");
  EXPECT_FALSE(configs[1].elementTypeFails || configs[1].baseRefuses);
}

// Each number up to its field's largest value; a line ends at a NUL byte.
TEST(AddressFile, TakesTheLargestNumbersAndEndsALineAtANul) {
  const auto configs = parseAddressConfigs(
      std::string("Dev.max 02147483647 255 65535 4294967295 A$b$c \0 x\n", 51), "drv.addr");
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_EQ(configs[0].transformationType, INT32_MAX);
  EXPECT_EQ(configs[0].mode, UINT8_MAX);
  EXPECT_EQ(configs[0].subindex, UINT16_MAX);
  EXPECT_EQ(configs[0].pollMs, UINT32_MAX);
  EXPECT_EQ(configs[0].address, "A$b$c");
}

TEST(AddressFile, RefusesWhatDoesNotRead) {
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"Dev.in 1003 1 0 0\n", "drv.addr:1: no address"},
      {"\nDev.in x 1 0 0 A$b$c\n", "drv.addr:2: bad transformation type"},
      {"Dev.in 1003 256 0 0 A$b$c\n", "drv.addr:1: bad mode"},
      {"Dev.in 1003 1 65536 0 A$b$c\n", "drv.addr:1: bad subindex"},
      {"Dev.in 1003 1 0 -1 A$b$c\n", "drv.addr:1: bad poll period"},
      {"Dev.in 1003 1 0 99999999999999999999999 A$b$c\n", "drv.addr:1: bad poll period"},
      {"Dev.in 2147483648 1 0 0 A$b$c\n", "drv.addr:1: bad transformation type"},
      {"Dev.in 1003 1 0 4294967296 A$b$c\n", "drv.addr:1: bad poll period"},
      {std::string(kAddressFileMaxLine + 1, 'x') + "\n", "drv.addr:1: line too long"},
  };
  for (const Case& c : cases) {
    try {
      parseAddressConfigs(c.text, "drv.addr");
      ADD_FAILURE() << "taken: " << c.error;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  EXPECT_THROW(readAddressConfigs("/nonexistent/drv.addr"), std::runtime_error);
  // Not an empty file: no regular file at all (a FIFO would block a blocking open).
  const std::string folder = ::testing::TempDir();
  try {
    readAddressConfigs(folder.c_str());
    ADD_FAILURE() << "a folder taken";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), folder + ": not a regular file");
  }
}

// A large installation's file: a million lines as long as an address line, the last one
// too long, refused with its file and line number.
TEST(AddressFile, TakesAMillionLinesAndNamesTheLineOfAFault) {
  // Named after the process: copies of the tests run side by side.
  const std::string path = ::testing::TempDir() + "million." + std::to_string(getpid()) + ".addr";
  {
    std::ofstream file(path);
    const std::string comment = "# S.e123456 1003 2 0 0 D123456$P$v\n";
    for (int line = 1; line < 1000000; ++line) file << comment;
    file << std::string(kAddressFileMaxLine + 1, 'x') << "\n";
  }
  try {
    readAddressConfigs(path.c_str());
    ADD_FAILURE() << "an over-long line taken";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(e.what(), path + ":1000000: line too long");
  }
  std::remove(path.c_str());
}

}  // namespace
