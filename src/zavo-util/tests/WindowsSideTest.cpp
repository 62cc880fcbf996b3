// What only the library's Windows sources do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileUtils.h"
#include "TempDir.h"
#include "UtilException.h"

namespace {

using Zavo::Util::FileUtils::readFileContent;

TEST(FileUtilsWindows, ReadsTheBytesUntranslatedAndRefusesWhatIsNoFile) {
  TempDir dir;
  // Text mode would turn "\r\n" into "\n" and end the file at the 0x1a byte.
  const std::string bytes("a\r\nb\x1a" "c", 6);
  std::vector<signed char> content;
  readFileContent(dir.write("bytes", bytes), content);
  EXPECT_EQ(std::string(content.begin(), content.end()), bytes);

  for (const std::string& name : {dir.path("absent"), dir.root().string()}) {
    std::vector<signed char> kept{7};
    try {
      readFileContent(name, kept);
      ADD_FAILURE() << "no exception for " << name;
    } catch (const Zavo::Util::UtilException& e) {
      EXPECT_EQ("File " + name + " does not exist", std::string(e.what()));
    }
    EXPECT_EQ(std::vector<signed char>{7}, kept);
  }
}

}  // namespace
