/*
 * Exercises the process-wide logger tree behind LoggerFactory: how names become dot-separated
 * paths, how nodes are listed, the level a new node starts with, and how initLoggers applies
 * logger.<path>.level and logger.<path>.expiration properties, loaded from a temporary file by
 * makeProperties. The tree outlives each test, so every test uses its own name prefix.
 */
#include "LoggerFactory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "LogTestSupport.h"

namespace Zavo {
namespace Log {
namespace {

using Testing::makeProperties;
using Util::TimeUtils::Time;
namespace TU = Util::TimeUtils;

class LoggerFactoryTest : public Testing::LogTest {};

// Filters the global listing by prefix, since the tree persists across tests and holds their nodes
// too; compare(0, n, prefix) == 0 is a starts-with test.
std::vector<std::string> namesStartingWith(const std::string& prefix) {
  std::vector<std::string> names;
  for (const std::string& name : LoggerFactory::getLoggerNames()) {
    if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
  }
  return names;
}

TEST_F(LoggerFactoryTest, FreshLoggerHasWarningAndItsPathIsListed) {
  Logger& logger = LoggerFactory::getLogger("fresh.b.c");
  EXPECT_EQ("fresh.b.c", logger.getName());
  EXPECT_EQ(Level::LL_WARNING, logger.getLevel());
  // Asking for a dotted name creates each missing ancestor, and each is listed under its full
  // path.
  EXPECT_EQ((std::vector<std::string>{"fresh", "fresh.b", "fresh.b.c"}), namesStartingWith("fresh"));
  EXPECT_TRUE(LoggerFactory::loggerExists("fresh.b"));
  EXPECT_FALSE(LoggerFactory::loggerExists("fresh.x"));
  // A repeated name returns the same node rather than making a second one.
  EXPECT_EQ(&logger, &LoggerFactory::getLogger("fresh.b.c"));
}

TEST_F(LoggerFactoryTest, ListingIsDepthFirstInByteOrder) {
  for (const char* name : {"ord.b", "ord.a.z", "ord.B", "ord.a"}) LoggerFactory::getLogger(name);
  // Byte order puts 'B' (0x42) before 'a' (0x61), and each node precedes its own children, so
  // 'ord.a.z' sits between 'ord.a' and 'ord.b'.
  EXPECT_EQ((std::vector<std::string>{"ord", "ord.B", "ord.a", "ord.a.z", "ord.b"}),
            namesStartingWith("ord"));
  // The root node itself is not listed; a node that a caller named "root" is, as any other.
  const std::vector<std::string> names = LoggerFactory::getLoggerNames();
  // A node called 'root' exists only if some test in this run created it, so the count is compared
  // with loggerExists rather than with a fixed number.
  EXPECT_EQ(std::count(names.begin(), names.end(), "root"), LoggerFactory::loggerExists("root") ? 1 : 0);
}

struct NameCase {
  const char* category;  // null: the one-argument form
  const char* name;
  const char* fullName;
  const char* parentName;
};

TEST_F(LoggerFactoryTest, NamesBecomeTreePaths) {
  // The one-argument form drops directories split by '/' or '\\', and a category is joined with a
  // dot. Dots in the result make parents, so leading, trailing or doubled dots still give nodes,
  // such as '' as the parent of '.lead'.
  const NameCase cases[] = {
      {nullptr, "src/dir/Unit.ext", "Unit.ext", "Unit"},
      {nullptr, "C:\\src\\Win.cpp", "Win.cpp", "Win"},
      {"cat", "x/y.e", "cat.y.e", "cat.y"},
      {"zavo.kiv.exception", "src/zavo-kiv/kivException.cpp", "zavo.kiv.exception.kivException.cpp",
       "zavo.kiv.exception.kivException"},
      {nullptr, "", "", nullptr},
      {nullptr, "root", "root", nullptr},
      {nullptr, "dots.", "dots.", "dots"},
      {nullptr, ".lead", ".lead", ""},
      {nullptr, "mid..x", "mid..x", "mid."},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    Logger& logger =
        c.category ? LoggerFactory::getLogger(c.category, c.name) : LoggerFactory::getLogger(c.name);
    EXPECT_EQ(c.fullName, logger.getName());
    // Not even 'root' or the empty name resolves to the root logger.
    EXPECT_NE(&LoggerFactory::getRootLogger(), &logger);
    EXPECT_TRUE(c.category ? LoggerFactory::loggerExists(c.category, c.name)
                           : LoggerFactory::loggerExists(c.name));
    if (c.parentName) {
      EXPECT_TRUE(LoggerFactory::loggerExists(c.parentName)) << c.parentName;
    }
  }
  EXPECT_EQ("root", LoggerFactory::getRootLogger().getName());
}

TEST_F(LoggerFactoryTest, InitLoggersAppliesRootThenParentsThenChildren) {
  // The result must not depend on the listed order: root's ERROR is applied first, so 'init', made
  // only as an ancestor, copies it, and init.a's DEBUG does not overwrite the INFO on its child.
  // Keys without the 'logger.' prefix are ignored.
  LoggerFactory::initLoggers(makeProperties({
      "logger.init.a.b.level = INFO",
      "logger.init.a.level = DEBUG",
      "logger.root.level = ERROR",
      "unrelated.level = TRACE",
  }));
  EXPECT_EQ(Level::LL_ERROR, LoggerFactory::getRootLogger().getLevel());
  EXPECT_EQ(Level::LL_ERROR, LoggerFactory::getLogger("init").getLevel());
  EXPECT_EQ(Level::LL_DEBUG, LoggerFactory::getLogger("init.a").getLevel());
  EXPECT_EQ(Level::LL_INFO, LoggerFactory::getLogger("init.a.b").getLevel());
  EXPECT_FALSE(LoggerFactory::loggerExists("unrelated"));
}

TEST_F(LoggerFactoryTest, InitLoggersSetsExpirationInMinutes) {
  useManualClock(Time(1000, TU::sec));
  LoggerFactory::initLoggers(
      makeProperties({"logger.initexp.level = DEBUG", "logger.initexp.expiration = 30"}));
  Logger& logger = LoggerFactory::getLogger("initexp");
  EXPECT_EQ(Time(30, TU::min), logger.getExpirationTime());
  Testing::ManualClock::advance(Time(30, TU::min) + Time(1));
  // The first passing call after the 30 minutes resets the level to WARNING.
  logger.debug("after expiry", 0, "");
  EXPECT_EQ(Level::LL_WARNING, logger.getLevel());
}

struct BadValueCase {
  const char* line;
  const char* report;
};

TEST_F(LoggerFactoryTest, InitLoggersReportsBadValuesAndGoesOn) {
  const BadValueCase cases[] = {
      {"logger.bad.level = LOUD",
       "Exception parsing property logger.bad.level: There is no 'LOUD' LogLevel defined.\n"},
      {"logger.bad.expiration = abc",
       "Exception parsing property logger.bad.expiration: Can't convert abc to integer\n"},
      {"logger.bad.expiration = -5",
       "Exception parsing property logger.bad.expiration: Negative expiration time -5\n"},
  };
  for (const BadValueCase& c : cases) {
    SCOPED_TRACE(c.line);
    // The valid key after the bad one shows that processing goes on after a reported error.
    const Util::Properties properties = makeProperties({c.line, "logger.bad.next.level = INFO"});
    ::testing::internal::CaptureStderr();
    LoggerFactory::initLoggers(properties);
    EXPECT_EQ(c.report, ::testing::internal::GetCapturedStderr());
    EXPECT_EQ(Level::LL_WARNING, LoggerFactory::getLogger("bad").getLevel());
    EXPECT_EQ(Time(0), LoggerFactory::getLogger("bad").getExpirationTime());
    EXPECT_EQ(Level::LL_INFO, LoggerFactory::getLogger("bad.next").getLevel());
  }
}

TEST_F(LoggerFactoryTest, InitLoggersIgnoresOtherOptionsAndKeysWithoutOption) {
  ::testing::internal::CaptureStderr();
  // An unknown option and a key with no option part are both skipped without any report, and the
  // latter creates no node.
  LoggerFactory::initLoggers(makeProperties({"logger.other.colour = red", "logger.nooption = DEBUG"}));
  EXPECT_EQ("", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ(Level::LL_WARNING, LoggerFactory::getLogger("other").getLevel());
  EXPECT_FALSE(LoggerFactory::loggerExists("nooption"));
}

}  // namespace
}  // namespace Log
}  // namespace Zavo
