#include <gtest/gtest.h>

#include <string>

#include "StringUtils.h"

namespace Zavo {
namespace Util {
namespace StringUtils {
namespace {

struct SeenAtStart {
  std::string trueText;
  std::string falseText;
  std::string trueFormOfBool;
};

SeenAtStart readAtStart() {
  const char* trueForm = toString(true).c_str();
  return {TRUE_STRING, FALSE_STRING, trueForm != nullptr ? trueForm : "(null)"};
}

// Initialised with this unit, in no set order with the library's own units.
const SeenAtStart seenAtStart = readAtStart();

TEST(StartupOrderTest, BooleanTextsAreReadyForOtherUnitsStaticInitialisers) {
  EXPECT_EQ("true", seenAtStart.trueText);
  EXPECT_EQ("false", seenAtStart.falseText);
  EXPECT_EQ("true", seenAtStart.trueFormOfBool);
}

}  // namespace
}  // namespace StringUtils
}  // namespace Util
}  // namespace Zavo
