/*
 * Tests the debug lines that constructing kiv exceptions writes to the shared logger
 * "zavo.kiv.exception". The fixture attaches a Recorder to that logger and sets it to DEBUG before
 * each test, then detaches it and sets WARNING afterwards. Each test constructs or copies
 * exceptions and compares the recorded messages. The tests cover one line per class level, silence
 * below DEBUG, lines built only when DEBUG passes, copy behaviour, kivIOError details, and an
 * appender that throws.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Appender.h"
#include "LoggerFactory.h"
#include "kivData.h"
#include "kivException.h"
#include "kivExceptionLog.h"
#include "kivIOError.h"

namespace {

using Zavo::Log::Appender;
using Zavo::Log::LogMessage;
using Zavo::Log::Level::LL_DEBUG;
using Zavo::Log::Level::LL_TRACE;
using Zavo::Log::Level::LL_WARNING;

// Keeps a copy of every message it receives. It has an empty filter list, so
// Appender::filterLogger accepts any logger name, and the TRACE level lets DEBUG messages through.
class Recorder : public Appender {
 public:
  Recorder() : Appender("kivRecorder", {}, true, LL_TRACE) {}
  std::vector<LogMessage> messages;
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const LogMessage& m : messages) out.push_back(m.getMsg());
    return out;
  }

 protected:
  // Called by Appender::output only after the level and logger checks have passed.
  void doOutput(const LogMessage& message) override { messages.push_back(message); }
};

class Failing : public Appender {
 public:
  Failing() : Appender("kivFailing", {}, true, LL_TRACE) {}

 protected:
  // Appender::output catches only LogException, so this runtime_error reaches whoever called
  // output. The test at the end shows that exception construction still completes.
  void doOutput(const LogMessage&) override { throw std::runtime_error("appender down"); }
};

// Attaches an appender to the shared logger of the kiv exceptions at DEBUG.
class kivExceptionLogging : public ::testing::Test {
 protected:
  // The logger is held by reference. The cases below expect its messages to carry both parts
  // joined by a dot as the logger name.
  kivExceptionLogging()
      : logger(Zavo::Log::LoggerFactory::getLogger("zavo.kiv.exception", "kivException.cpp")) {}
  void SetUp() override {
    // Debug lines only pass the logger at DEBUG. The tests that expect silence lower the level
    // themselves.
    logger.setLevel(LL_DEBUG);
    logger.addAppender(&recorder);
  }
  // The recorder is detached before it is destroyed because the logger keeps only a plain pointer
  // to it.
  void TearDown() override {
    logger.removeAppender(&recorder);
    logger.setLevel(LL_WARNING);
  }

  Zavo::Log::Logger& logger;
  Recorder recorder;
};

// Constructing a temporary yields one line per class, from kivException down to the most derived
// kind, base first. kivInternalError yields a single line, and the kivIOError line has no colon
// after its name.
TEST_F(kivExceptionLogging, OneLinePerClassLevel) {
  using Lines = std::vector<std::string>;
  struct Case {
    std::function<void()> construct;
    Lines lines;
  };
  const Case cases[] = {
      {[] { kivException("x"); }, {"kivException: x"}},
      {[] { kivBadParameter("x"); }, {"kivException: x", "kivBadParameter: x"}},
      {[] { kivTypeMismatch("x"); }, {"kivException: x", "kivTypeMismatch: x"}},
      {[] { kivTimeOut("x"); }, {"kivException: x", "kivTimeOut: x"}},
      {[] { kivNoConnection("x"); }, {"kivException: x", "kivNoConnection: x"}},
      {[] { kivNoPermission("x"); }, {"kivException: x", "kivNoPermission: x"}},
      {[] { kivInternalException("x"); }, {"kivException: x", "kivInternalException: x"}},
      {[] { kivLostUpdates("gap", 3); }, {"kivException: gap", "kivLostUpdates: lost 3, gap"}},
      {[] { kivAccessDenied("x"); }, {"kivException: x", "kivNoPermission: x", "kivAccessDenied: x"}},
      {[] { kivBadToken("x"); }, {"kivException: x", "kivNoPermission: x", "kivBadToken: x"}},
      {[] { kivTokenExpired("x"); }, {"kivException: x", "kivNoPermission: x", "kivTokenExpired: x"}},
      {[] { kivAccessDenied(-4, "x"); },
       {"kivException: x", "kivNoPermission: x", "kivAccessDenied: type=-4, x"}},
      {[] { kivBadToken(0, "x"); }, {"kivException: x", "kivNoPermission: x", "kivBadToken: type=0, x"}},
      {[] { kivTokenExpired(7, "x"); },
       {"kivException: x", "kivNoPermission: x", "kivTokenExpired: type=7, x"}},
      {[] { kivIOError("disk", 5, "x"); }, {"kivException: x", "kivIOError category = disk, code = 5, x"}},
      {[] { kivInternalError("f.cpp", 12, "x"); }, {"kivInternalError in f.cpp : 12: x"}},
  };
  for (const Case& c : cases) {
    // Cleared before each case so that only that construction's lines are compared.
    recorder.messages.clear();
    c.construct();
    // Stops the case before back() could be called on an empty list.
    ASSERT_FALSE(c.lines.empty());
    SCOPED_TRACE(c.lines.back());
    EXPECT_EQ(recorder.texts(), c.lines);
    for (const LogMessage& m : recorder.messages) {
      EXPECT_EQ(m.getLevel(), LL_DEBUG);
      EXPECT_EQ(m.getLoggerName(), "zavo.kiv.exception.kivException.cpp");
      EXPECT_GT(m.getLineNumber(), 0);
      // Named from the top of the source tree, whichever folder it was built in.
      EXPECT_TRUE(m.getFileName() == "src/zavo-kiv/kivException.cpp" ||
                  m.getFileName() == "src/zavo-kiv/kivIOError.cpp")
          << m.getFileName();
    }
  }
}

// At WARNING none of the three separate constructor paths writes anything.
TEST_F(kivExceptionLogging, NothingWithDebugOff) {
  logger.setLevel(LL_WARNING);
  kivTokenExpired(7, "x");
  kivIOError("c", 1, "m", kivData());
  kivInternalError("f", 1, "m");
  EXPECT_TRUE(recorder.messages.empty());
}

// The text is built by a callback so that nothing is formatted when DEBUG is filtered out. With
// WARNING the callback is never called; with DEBUG it is.
TEST_F(kivExceptionLogging, TheLineIsBuiltOnlyWhenDebugPasses) {
  const struct {
    Zavo::Log::Level::LogLevel level;
    bool built;
  } cases[] = {{LL_WARNING, false}, {LL_DEBUG, true}};
  for (const auto& c : cases) {
    logger.setLevel(c.level);
    bool built = false;
    kivExceptionLog::debug(1, "f", [&built] {
      built = true;
      return std::string("line");
    });
    EXPECT_EQ(built, c.built) << c.level;
  }
}

// Copying and assigning kivTokenExpired and kivInternalError log nothing. For kivIOError, the copy
// and the assignment together yield exactly one line. That line has no source location, and with
// no details its text ends in "details: ".
TEST_F(kivExceptionLogging, CopiesLogNothingButTheIOErrorsOwnLine) {
  const kivTokenExpired expired(7, "x");
  const kivInternalError internal("f", 1, "m");
  recorder.messages.clear();
  kivTokenExpired copiedExpired(expired);
  kivInternalError copiedInternal(internal);
  copiedExpired = expired;
  copiedInternal = internal;
  EXPECT_TRUE(recorder.messages.empty());

  const kivIOError plain("c", 5, "m");
  recorder.messages.clear();
  kivIOError copy(plain);
  copy = plain;
  ASSERT_EQ(recorder.texts(),
            std::vector<std::string>{"kivIOError (copying) category = c, code = 5, m, details: "});
  EXPECT_EQ(recorder.messages[0].getLineNumber(), 0);
  EXPECT_EQ(recorder.messages[0].getFileName(), "");
}

// Constructing with details logs two lines, "kivException: m" first and then the kivIOError line
// with the details in their streamed form.
TEST_F(kivExceptionLogging, IOErrorDetailsInTheLines) {
  kivData details;
  details.insert("n", int32_t{2});
  std::ostringstream detailsForm;
  detailsForm << details;

  const kivIOError withDetails("c", 5, "m", details);
  ASSERT_EQ(recorder.texts().size(), 2u);
  EXPECT_EQ(recorder.texts()[1], "kivIOError category = c, code = 5, m, details: " + detailsForm.str());
  EXPECT_EQ(recorder.messages[1].getLineNumber(), 0);
  EXPECT_EQ(recorder.messages[1].getFileName(), "");

  recorder.messages.clear();
  const kivIOError copy(withDetails);
  std::ostringstream address;
  // A copy's line shows the address of the copy's own details rather than their contents, so the
  // expected text is built from that pointer.
  address << static_cast<const void*>(copy.getDetails());
  EXPECT_EQ(
      recorder.texts(),
      std::vector<std::string>{"kivIOError (copying) category = c, code = 5, m, details: " + address.str()});
}

// The throwing appender runs beside the recorder. Construction must still finish and the exception
// must keep its message and error type.
TEST_F(kivExceptionLogging, AFailingLoggerNeverStopsTheConstruction) {
  Failing failing;
  logger.addAppender(&failing);
  try {
    throw kivTokenExpired(3, "still thrown");
  } catch (const kivTokenExpired& ex) {
    EXPECT_STREQ(ex.getMessage(), "still thrown");
    EXPECT_EQ(ex.getErrorType(), 3);
  }
  EXPECT_NO_THROW(kivIOError("c", 1, "m", kivData()));
  EXPECT_NO_THROW(kivInternalError("f", 1, "m"));
  // Removed before failing goes out of scope, since the logger holds only its address.
  logger.removeAppender(&failing);
}

}  // namespace
