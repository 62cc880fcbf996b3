/*
 * Checks the Appender base class: the settings it reads from "<name>.<option>" properties, and how
 * output filters messages by level and by logger-name prefix. It also checks which exceptions
 * thrown by a subclass's doOutput are reported on standard error and which reach the caller.
 */
#include "Appender.h"

#include <gtest/gtest.h>

#include "LogException.h"
#include "LogTestSupport.h"

namespace Zavo {
namespace Log {
namespace {

using Testing::makeProperties;
using Testing::RecordingAppender;
using Util::TimeUtils::Time;

// Exposes the settings read by the base class.
class PlainAppender : public Appender {
 public:
  using Appender::Appender;

 protected:
  // Writes nothing; only the base class's state is under test.
  void doOutput(const LogMessage&) override {}
};

struct SettingsCase {
  std::vector<std::string> lines;
  std::vector<std::string> filters;
  bool synchronous;
  Level::LogLevel level;
};

TEST(AppenderTest, SettingsFromProperties) {
  // Filters are split on runs of blanks. Only the exact text "true" makes an appender
  // asynchronous; "yes" and "TRUE" leave it synchronous. The last case shows keys of another
  // appender's name are not read.
  const SettingsCase cases[] = {
      {{}, {}, true, Level::LL_TRACE},
      {{"file.filters = zavo.kiv   app.main", "file.asynchronous = true", "file.level = INFO"},
       {"zavo.kiv", "app.main"},
       false,
       Level::LL_INFO},
      {{"file.asynchronous = yes"}, {}, true, Level::LL_TRACE},
      {{"file.asynchronous = TRUE"}, {}, true, Level::LL_TRACE},
      {{"other.asynchronous = true", "other.level = AUDIT"}, {}, true, Level::LL_TRACE},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.lines));
    const PlainAppender appender("file", makeProperties(c.lines));
    EXPECT_EQ("file", appender.getName());
    EXPECT_EQ(c.filters, appender.getFilters());
    EXPECT_EQ(c.synchronous, appender.isSynchronous());
    EXPECT_EQ(c.level, appender.getLevel());
  }
}

TEST(AppenderTest, WrongLevelNameIsReportedAndTraceKept) {
  const Util::Properties properties = makeProperties({"file.level = LOUD"});
  ::testing::internal::CaptureStderr();
  const PlainAppender appender("file", properties);
  // An unknown level name is reported once, and the appender keeps LL_TRACE, which passes every
  // level.
  EXPECT_EQ("Wrong level name 'LOUD'\n", ::testing::internal::GetCapturedStderr());
  EXPECT_EQ(Level::LL_TRACE, appender.getLevel());
}

struct OutputCase {
  std::vector<std::string> filters;
  Level::LogLevel appenderLevel;
  const char* logger;
  Level::LogLevel messageLevel;
  bool written;
};

TEST(AppenderTest, OutputPassesLevelAndLoggerFilters) {
  // Levels pass when not above the appender's: ERROR (20) and WARNING (30) pass WARNING, DEBUG
  // (50) does not. Filters match as plain prefixes of the logger name: "zavo.k" passes "zavo.kiv",
  // while a filter longer than the name, "zavo.kiv" for "zavo.ki", never matches.
  const OutputCase cases[] = {
      {{}, Level::LL_WARNING, "any", Level::LL_ERROR, true},
      {{}, Level::LL_WARNING, "any", Level::LL_WARNING, true},
      {{}, Level::LL_WARNING, "any", Level::LL_DEBUG, false},
      {{"zavo.k"}, Level::LL_TRACE, "zavo.kiv", Level::LL_INFO, true},
      {{"zavo.kiv"}, Level::LL_TRACE, "zavo.ki", Level::LL_INFO, false},
      {{"zavo.kiv", "app.main"}, Level::LL_TRACE, "app.main.loop", Level::LL_INFO, true},
      {{"zavo.kiv", "app.main"}, Level::LL_TRACE, "app", Level::LL_INFO, false},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(std::string(c.logger) + " " + Level::toString(c.messageLevel));
    RecordingAppender appender("rec", true, c.filters, c.appenderLevel);
    appender.output(LogMessage(c.logger, Time(1), c.messageLevel, "m", 0, ""));
    EXPECT_EQ(c.written, appender.messages().size() == 1);
  }
}

// Fails every write with the exception it is given.
template <typename Failure>
class FailingAppender : public Appender {
 public:
  explicit FailingAppender(const Failure& failure)
      : Appender("broken", {}, true, Level::LL_TRACE), failure_(failure) {}

 protected:
  // Throws a copy of the stored object, so the same failure repeats on every call.
  void doOutput(const LogMessage&) override { throw failure_; }

 private:
  Failure failure_;
};

TEST(AppenderTest, LogExceptionOfTheOutputIsReportedAndSwallowed) {
  FailingAppender<LogException> appender(LogException("disk full"));
  ::testing::internal::CaptureStderr();
  EXPECT_NO_THROW(appender.output(LogMessage("a", Time(1), Level::LL_ERROR, "m", 0, "")));
  // The report names the appender and carries what() of the exception.
  EXPECT_EQ("Appender broken failed to write log message: disk full\n",
            ::testing::internal::GetCapturedStderr());
}

TEST(AppenderTest, OtherExceptionsOfTheOutputReachTheCaller) {
  FailingAppender<std::logic_error> appender(std::logic_error("bug"));
  // On a direct output call only LogException is caught; a logic_error propagates unchanged.
  EXPECT_THROW(appender.output(LogMessage("a", Time(1), Level::LL_ERROR, "m", 0, "")), std::logic_error);
}

}  // namespace
}  // namespace Log
}  // namespace Zavo
