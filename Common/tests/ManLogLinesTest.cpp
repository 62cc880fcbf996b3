/*
 * Tests the log line functions: which kind and mask let a message through, the "(TYPE at time) "
 * header built from the clock, the process info line and the configuration banner. ManLogFixture
 * supplies printed(), which returns what its callback wrote, and a fixed start time; ManTestHooks
 * sets the message mask, moves the virtual clock and counts lock use.
 */
#include "ManLogLines.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "ManLogFixture.h"
#include "ManTestHooks.h"
#include "Resources.hxx"

namespace {

class ManLogLines : public ManLogFixture {};

// The header as logged at the fixture's start time, e.g. header("WARN") gives "(WARN at " +
// START_TEXT + ") ".
std::string header(const char* type) {
  return std::string("(") + type + " at " + ManLogFixture::START_TEXT + ") ";
}

TEST_F(ManLogLines, KindMaskAndMessageDecideWhatIsWritten) {
  struct Case {
    const char* name;
    mess kind;
    int32_t mask;
    const char* message;
    std::string written;
  };
  // Type 0 is never written and id 0 never passes; an all-ids kind passes mask 0, other ids need a
  // bit shared with the mask. Unknown types such as 7 or -1, and one-character texts, get no
  // header; a line feed is always added, so a text ending in one leaves an empty line.
  const Case cases[] = {
      {"type 0 with all bits", {0, MESS_ALL_IDS}, -1, "text", ""},
      {"all bits pass mask 0", TYP_ANY, 0, "text", header("INFO") + "text\n"},
      {"warning", WTYP_ANY, 0, "ab", header("WARN") + "ab\n"},
      {"error", ETYP_ANY, 0, "failed", header("ERRO") + "failed\n"},
      {"statistics bit passes", {4, 0x10}, 0x30, "stat", header("STAT") + "stat\n"},
      {"bit not in the mask", {1, 0x2}, 0x4, "text", ""},
      {"id 0 never passes", {1, 0}, -1, "text", ""},
      {"empty text: empty line", TYP_ANY, 0, "", "\n"},
      {"one character: no header", TYP_ANY, 0, "x", "x\n"},
      {"unknown type 7: no header", {7, MESS_ALL_IDS}, 0, "bare", "bare\n"},
      {"negative type: no header", {-1, MESS_ALL_IDS}, 0, "bare", "bare\n"},
      {"own newline leaves an empty line", TYP_ANY, 0, "a\nb\n", header("INFO") + "a\nb\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManTestHooks::setMask(c.mask);
    // All four forms, with or without the number and as char* or CharString, must write the same
    // text.
    EXPECT_EQ(printed([&] { log(c.kind, c.message, true); }), c.written);
    EXPECT_EQ(printed([&] { log(c.kind, CharString(c.message), true); }), c.written);
    EXPECT_EQ(printed([&] { log(c.kind, 42, c.message, true); }), c.written);
    EXPECT_EQ(printed([&] { log(c.kind, -1, CharString(c.message), true); }), c.written);
  }
}

TEST_F(ManLogLines, PlainFormWritesTheTextAsItStands) {
  EXPECT_EQ(printed([] { log(CharString("as it stands"), true); }), "as it stands\n");
  EXPECT_EQ(printed([] { writeLog("raw", false); }), "raw\n");
}

TEST_F(ManLogLines, LockIsTakenOnlyWhenAskedAndOnlyForWrites) {
  ManTestHooks::setMask(0x1);
  printed([] {
    log(TYP_ANY, "locked", true);
    log(TYP_ANY, "unlocked", false);
    log(mess{1, 0x2}, "filtered", true);
  });
  // Only the first call both asks for the lock and passes the mask, so one lock is taken, and it
  // is released afterwards.
  EXPECT_EQ(ManTestHooks::logLockCount(), 1);
  EXPECT_FALSE(ManTestHooks::logLockHeld());
}

TEST_F(ManLogLines, HeaderFollowsTheClockAndTheLocalTime) {
  // The texts assume a local zone one hour ahead of UTC and two in summer time: 7 ms after the
  // epoch shows as 01:00:00.007.
  const std::pair<int64_t, const char*> cases[] = {
      {START_MS, "(INFO at 2012.02.22 21:23:28.045) "},
      {1341136800000, "(INFO at 2012.07.01 12:00:00.000) "},  // summer time
      {7, "(INFO at 1970.01.01 01:00:00.007) "},
  };
  for (const auto& [ms, text] : cases) {
    ManTestHooks::useVirtualClock(ms);
    EXPECT_EQ(messType(TYP_ANY), text);
  }
  EXPECT_EQ(messType(TYP_NO), "");
  EXPECT_EQ(messType(mess{5, MESS_ALL_IDS}), "");
}

TEST_F(ManLogLines, ProcessInfoNamesTheCallingKernelThread) {
  EXPECT_EQ(printed([] { processInfo(TYP_ANY, "main", true); }),
            header("INFO") + "main: pid=" + std::to_string(getpid()) + "\n");
  EXPECT_EQ(printed([] { processInfo(mess{1, 0x2}, "masked", true); }), "");

  // Heads too long for the 128-character line are cut.
  const std::string longHead(200, 'h');
  // A 200-character head is cut to 127 characters and loses the pid part, while 110 characters
  // plus ": pid=" and the pid still fit.
  EXPECT_EQ(printed([&] { processInfo(TYP_ANY, longHead.c_str(), true); }),
            header("INFO") + std::string(127, 'h') + "\n");
  const std::string head110(110, 'h');
  EXPECT_EQ(printed([&] { processInfo(TYP_ANY, head110.c_str(), true); }),
            header("INFO") + head110 + ": pid=" + std::to_string(getpid()) + "\n");
}

TEST_F(ManLogLines, ManagerInfoPrintsTheConfigurationBanner) {
  const char* args[] = {"manager", "-proj", "Plant", "-data", "dh:4001", "-event", "eh:4002"};
  int argc = 7;
  // -data and -event values are split at ':' into host and port, as the banner shows.
  Resources::begin(argc, const_cast<char**>(args));
  const std::string expected = std::string("\n\n") +
                               "======== Config info ========\n"
                               "    Application: Harnwick\n"
                               "        Project: Plant\n"
                               "           Path: \n"
                               " PVSS data host: dh  Data port:  4001\n"
                               "PVSS event host: eh  Event port: 4002\n"
                               "            PID: " +
                               std::to_string(getpid()) +
                               "\n"
                               "=============================\n"
                               "\n";
  EXPECT_EQ(printed([] { managerInfo("Harnwick"); }), expected);
  Resources::reset();
}

TEST_F(ManLogLines, ManagerInfoEscapesTheProjectsTexts) {
  const char* args[] = {"manager", "-proj",     "P\x1b[2J", "-path",         "/tmp/p\x1b]0;t\x07",
                        "-data",   "d\th:4001", "-event",   "e\xc3\xa9:4002"};
  int argc = 9;
  Resources::begin(argc, const_cast<char**>(args));
  // Each text from the command line appears escaped in the banner, and the path is followed by a
  // '/'.
  const std::string out = printed([] { managerInfo("Harnwick"); });
  EXPECT_NE(out.find("        Project: P\\x1B[2J\n"), std::string::npos) << out;
  EXPECT_NE(out.find("           Path: /tmp/p\\x1B]0;t\\x07/\n"), std::string::npos) << out;
  EXPECT_NE(out.find(" PVSS data host: d\\x09h  Data port:  4001\n"), std::string::npos) << out;
  EXPECT_NE(out.find("PVSS event host: e\\xC3\\xA9  Event port: 4002\n"), std::string::npos) << out;
  Resources::reset();
}

class ManLogLinesThreads : public ManLogFixture {};

TEST_F(ManLogLinesThreads, ProcessInfoOfAnotherThreadIsNotTheProcessId) {
  // The thread is joined inside the callback, so its line is written before printed returns; its
  // id must differ from getpid(), which the main thread's line shows.
  std::string text = printed([] { std::thread([] { processInfo(TYP_ANY, "worker", true); }).join(); });
  EXPECT_EQ(text.find(header("INFO") + "worker: pid="), 0u);
  EXPECT_EQ(text.find("pid=" + std::to_string(getpid()) + "\n"), std::string::npos);
}

}  // namespace
