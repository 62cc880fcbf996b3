/*
 * Reads the log level names, their texts, the dispatcher's waiting period and the stderr output of
 * a bad configure call while static objects are being initialised, through readAtStart, and the
 * test case checks those values later. Because seenAtStart starts up in no set order with the
 * library's own units, a library constant that is not ready yet at that point would show up here
 * as a wrong or empty value.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AsynchronousDispatcher.h"
#include "Level.h"
#include "LogTestSupport.h"

namespace Zavo {
namespace Log {
namespace {

using Util::TimeUtils::Time;

struct SeenAtStart {
  std::vector<std::string> levelNames;
  std::vector<std::string> levelTexts;
  Time::Value waitingPeriodSeconds;
  std::string configureFault;
};

SeenAtStart readAtStart() {
  SeenAtStart seen;
  seen.levelNames = {Level::LOGGING_AUDIT, Level::LOGGING_ERROR, Level::LOGGING_WARNING,
                     Level::LOGGING_INFO,  Level::LOGGING_DEBUG, Level::LOGGING_TRACE};
  for (Level::LogLevel level : {Level::LL_AUDIT, Level::LL_ERROR, Level::LL_WARNING, Level::LL_INFO,
                                Level::LL_DEBUG, Level::LL_TRACE})
    seen.levelTexts.push_back(Level::toString(level));
  // The period is converted to whole seconds here, so the test compares it with 2 rather than with
  // a Time value.
  seen.waitingPeriodSeconds = AsynchronousDispatcher::WAITING_PERIOD.get(Util::TimeUtils::sec);
  // A bad value only writes the fault line and keeps the setting.
  const Util::Properties badPeriod =
      Testing::makeProperties({std::string(AsynchronousDispatcher::WAITING_PERIOD_OPTION) + " = x"});
  ::testing::internal::CaptureStderr();
  AsynchronousDispatcher::configure(badPeriod);
  // Reading the capture also ends it, so later stderr output never reaches configureFault.
  seen.configureFault = ::testing::internal::GetCapturedStderr();
  return seen;
}

// Initialised with this unit, in no set order with the library's own units.
const SeenAtStart seenAtStart = readAtStart();

TEST(StartupOrderTest, ConstantsAreReadyForOtherUnitsStaticInitialisers) {
  const std::vector<std::string> names = {"AUDIT", "ERROR", "WARNING", "INFO", "DEBUG", "TRACE"};
  EXPECT_EQ(names, seenAtStart.levelNames);
  EXPECT_EQ(names, seenAtStart.levelTexts);
  EXPECT_EQ(2u, seenAtStart.waitingPeriodSeconds);
  EXPECT_EQ("AsynchronousDispatcher::configure exception: Can't convert x to integer\n",
            seenAtStart.configureFault);
}

}  // namespace
}  // namespace Log
}  // namespace Zavo
