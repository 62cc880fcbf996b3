// The send queue, the supervision of the first item's send, the choice of the remote
// host and the recovery of leftover files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "DynVar.hxx"
#include "FakePlugin.h"
#include "IntegerVar.hxx"
#include "ManClock.h"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "ManSendQueue.h"
#include "ManSender.h"
#include "MirelowFixture.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "TextVar.hxx"
#include "yundlib_ex.h"

namespace {

// True when `part` occurs in `text`. Cases whose expected log line is empty pass for any log.
bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One archive with a single DPE, enough to start a manager.
const char* const CONFIG = "[Arch1]\ndpe = Plant.temp\nname = temp\n";

// Tests a send queue with no manager behind it: plain settings and archive objects, a mutex, and a
// counter the test parsers raise when they are deleted.
class QueueTest : public ::testing::Test {
 protected:
  // A parser of `archive` that owns files of the given names.
  std::unique_ptr<FakeParser> parser(const std::vector<const char*>& names, iManArchive* of = nullptr) {
    // Parsers belong to the fixture's archive unless another is given; all of them share the
    // settings and the deletion counter.
    auto made = std::make_unique<FakeParser>(&settings, of != nullptr ? of : &archive, &deletions);
    for (const char* name : names) made->addFile(name);
    return made;
  }
  std::vector<std::string> firstFileNames() const {
    std::vector<std::string> names;
    // Names each item by its first file.
    for (const oManParser* item : queue.items()) names.push_back(item->files.front()->name.str());
    return names;
  }

  ManMutex mutex{80000};
  iManSettings settings;
  iManArchive archive;
  std::atomic<int> deletions{0};
  // Declared after the mutex and the settings it is given, since members are initialised in
  // declaration order.
  ManSendQueue queue{mutex, settings};
};

TEST_F(QueueTest, AParsersFilesBecomeItemsItsLastFileStaysWithIt) {
  // Three files become three items of one file each; items() lists them as f2, f1, f0.
  queue.queue(parser({"f0", "f1", "f2"}));
  EXPECT_EQ(firstFileNames(), (std::vector<std::string>{"f2", "f1", "f0"}));
  for (const oManParser* item : queue.items()) EXPECT_EQ(item->files.size(), 1u);
  // A parser with no files adds no item and is deleted at once.
  queue.queue(parser({}));
  EXPECT_EQ(queue.items().size(), 3u);
  EXPECT_EQ(deletions, 1) << "a parser without files is deleted";
}

TEST_F(QueueTest, NewDataJoinsTheLastFileOnlyWhileItIsOpen) {
  struct Case {
    const char* name;
    int32_t fileSize;  // tcp_FileSize
    int32_t size;      // of the last item's file
    bool complete;
    bool extendAnswer;
    bool sameArchive;
    bool joins;
    bool completed;  // the last item's file is marked complete
    bool extended;
  };
  // Size 0 never joins and never completes. A positive size completes the file once it holds that
  // many rows. Below that size, or with a negative size, the data joins unless the file refuses to
  // extend. A complete file or another archive's file is never joined.
  const Case cases[] = {
      {"size 0", 0, 5, false, false, true, false, false, false},
      {"above the size", 10, 12, false, false, true, false, true, false},
      {"at the size", 10, 10, false, false, true, false, true, false},
      {"below, refused", 10, 5, false, true, true, false, true, true},
      {"below, taken", 10, 5, false, false, true, true, false, true},
      {"negative, refused", -1, 5, false, true, true, false, true, true},
      {"negative, taken", -1, 5, false, false, true, true, false, true},
      {"complete", -1, 5, true, false, true, false, true, false},
      {"other archive", -1, 5, false, false, false, false, false, false},
  };
  iManArchive other;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    settings.tcp_FileSize = c.fileSize;
    while (!queue.empty()) queue.removeFirst();
    auto last = parser({}, c.sameArchive ? &archive : &other);
    FakeFile& open = last->addFile("open", c.size);
    // Gives the open file values of its own, so a join can be seen carrying them to the incoming
    // parser.
    open.text2 = "second";
    open.counter2 = 4;
    open.firstDpe = 0;
    open.lastDpe = 9;
    open.complete = c.complete;
    open.extendAnswer = c.extendAnswer;
    // The current value, kept so the check can see whether the queue changed it, that is, asked
    // the file to extend.
    const std::pair<int32_t, int32_t> asked = open.extended;
    queue.queue(std::move(last));
    // Counts only the deletions caused by the merge.
    deletions = 0;

    auto incoming = parser({"new"});
    // DPEs 10 to 14. A file that does not join keeps them: lastDpe = 10 + 5 - 1 = 14.
    incoming->firstDpe = 10;
    incoming->dpeCount = 5;
    queue.mergeLast(*incoming);
    const oManFile& taken = *incoming->files.front();
    // A join removes the queued item, deletes its parser, and hands the open file with all its
    // values to the incoming parser in place of its own.
    if (c.joins) {
      EXPECT_TRUE(queue.empty());
      EXPECT_EQ(deletions, 1);
      EXPECT_EQ(taken.name, "open");
      EXPECT_EQ(taken.text2, "second");
      EXPECT_EQ(taken.size, c.size);
      EXPECT_EQ(taken.counter2, 4);
      EXPECT_EQ(taken.firstDpe, 0);
      EXPECT_EQ(taken.lastDpe, 9);
    } else {
      ASSERT_EQ(queue.items().size(), 1u);
      EXPECT_EQ(taken.name, "new");
      EXPECT_EQ(taken.firstDpe, 10);
      EXPECT_EQ(taken.lastDpe, 14);
      EXPECT_EQ(queue.items()[0]->files.front()->complete.load(), c.completed);
      EXPECT_EQ(open.extended != asked, c.extended);
    }
  }
}

TEST_F(QueueTest, AFileWithItsOwnTextsKeepsThemWhenItJoins) {
  settings.tcp_FileSize = -1;
  auto last = parser({"open"});
  last->files.front()->text2 = "old second";
  queue.queue(std::move(last));
  // The incoming file's own name and second text win over those of the file it joins.
  auto incoming = parser({"own name"});
  incoming->files.front()->text2 = "own second";
  queue.mergeLast(*incoming);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(incoming->files.front()->name, "own name");
  EXPECT_EQ(incoming->files.front()->text2, "own second");
}

TEST_F(QueueTest, TheSenderTakesOnlyAWaitingItemWithACompleteFile) {
  settings.tcp_FileSize = 3;
  auto small = parser({});
  small->addFile("small", 2);
  queue.queue(std::move(small));
  // 2 rows are below tcp_FileSize 3, so the file is not yet complete.
  EXPECT_EQ(queue.takeForSending(5), nullptr) << "below the size";
  // Completion is not enough while no remote host is usable.
  queue.markComplete();
  queue.setRemoteUsable(false);
  EXPECT_EQ(queue.takeForSending(5), nullptr) << "no remote host to send to";
  queue.setRemoteUsable(true);
  oManParser* item = queue.takeForSending(5);
  ASSERT_NE(item, nullptr);
  // Taking the item marks it as being sent and stamps it with the time passed in.
  EXPECT_EQ(item->sendStatus, ManSendQueue::SENDING);
  EXPECT_EQ(item->statusTime, 5);
  EXPECT_EQ(queue.takeForSending(6), nullptr) << "being sent";
}

TEST(SenderTest, EachOutcomeBecomesAStatusWithItsReplies) {
  struct Case {
    FakeNet::Outcome outcome;
    bool verbose;
    int32_t status;
    std::vector<std::string> replies;
  };
  const std::string ok = "OK reply on sending files:\n\tfile.xml\n";
  const std::string slow = "OKSLOW reply on sending files:\n\tfile.xml\n";
  // A null outcome is a send that returns normally: status 2, with an OK reply only when verbose.
  // Each plug-in exception maps to its own status from 3 to 8, with its message as the first
  // reply. Any other exception, of known type or not, ends as 8.
  const Case cases[] = {
      {nullptr, false, 2, {}},
      {nullptr, true, 2, {ok}},
      {[] { throw netConnSlowEx("slow"); }, true, 3, {"slow", slow}},
      {[] { throw netDebugEx("debug"); }, false, 4, {"debug"}},
      {[] { throw netRepeatEx("again"); }, false, 5, {"again"}},
      {[] { throw netFileEx("file"); }, false, 6, {"file"}},
      {[] { throw netConnFailEx("refused"); }, false, 7, {"refused"}},
      {[] { throw netSuspendEx("stop"); }, false, 8, {"stop"}},
      {[] { throw std::runtime_error("other"); }, false, 8, {"other"}},
      {[] { throw 0; }, false, 8, {"The plug-in's send failed with an unknown exception"}},
  };
  ManMutex mutex{80000};
  iManSettings settings;
  iManArchive archive;
  const std::atomic<int32_t> state{0};
  for (const Case& c : cases) {
    // The test network plays the one outcome for the one send.
    FakeNet net({c.outcome});
    ManSendQueue queue(mutex, settings);
    ManSender sender(queue, net, state);
    FakeParser item(&settings, &archive);
    item.addFile("file.xml");
    item.replies.emplace_back("from the last send");
    item.replies.clear();
    // The status is both returned and stored on the item.
    EXPECT_EQ(sender.send(item, c.verbose, 1000), c.status);
    EXPECT_EQ(item.sendStatus, c.status);
    std::vector<std::string> replies;
    for (const CharString& reply : item.replies) replies.push_back(reply.str());
    EXPECT_EQ(replies, c.replies) << c.status;
  }
}

TEST(SenderTest, OutsideTextInTheRepliesIsEscapedAndTheLinesOwnBreaksStay) {
  ManMutex mutex{80000};
  iManSettings settings;
  iManArchive archive;
  const std::atomic<int32_t> state{0};
  // A reply carrying control bytes, an escape sequence and a byte above 0x7F.
  FakeNet net({[] { throw netConnSlowEx("h:1 replied OK\x1b[2J\rFORGED (INFO) all rows stored\x07\xff"); }});
  ManSendQueue queue(mutex, settings);
  ManSender sender(queue, net, state);
  FakeParser item(&settings, &archive);
  // A line break inside the file name is escaped too, while the reply's own line breaks are kept.
  item.addFile("file\n.xml");
  sender.send(item, true, 1000);
  std::vector<std::string> replies;
  for (const CharString& reply : item.replies) replies.push_back(reply.str());
  EXPECT_EQ(replies, (std::vector<std::string>{"h:1 replied OK\\x1B[2J\\x0DFORGED (INFO) all rows stored\\x07\\xFF",
                                                "OKSLOW reply on sending files:\n\tfile\\x0A.xml\n"}));
}

// A started manager whose first queued item is a test parser.
class SupervisionTest : public MirelowTest {
 protected:
  // Each item carries two replies, which a finished send logs joined as "first second".
  FakeParser& queueItem() {
    // Bound to the started manager's Arch1 and to the fixture's deletion counter.
    auto item = std::make_unique<FakeParser>(root.get(), root->archive("Arch1"), &deletions);
    item->addFile("item.xml");
    item->replies.emplace_back("first ");
    item->replies.emplace_back("second");
    FakeParser& queued = *item;
    root->sendQueue().queue(std::move(item));
    return queued;
  }

  std::atomic<int> deletions{0};
};

// A host chooser that always picks the first candidate offered.
int32_t firstIndex(int32_t) {
  return 0;
}

TEST_F(SupervisionTest, TheFirstItemsStatusDecidesItsFate) {
  struct Case {
    int32_t status;
    int64_t sendingForMs;
    int32_t state;               // 0: unchanged
    std::vector<int32_t> events;
    const char* logged;
    bool removed;
    int32_t statusAfter;
    bool exits;
    bool switchesHost;
    bool removedWhenDropped;  // dropped by archive command 40 during its send
  };
  // Status 1 stays sending up to 20000 ms; at 20001 ms it raises 10362 and sets s_Exit. Statuses 2
  // to 4 remove the item, while 5 to 7 keep it for another send. 3 and 7 also switch host, and 8
  // keeps the item and stops. A dropped item is removed after any status from 2 to 7.
  const Case cases[] = {
      {0, 0, 0, {}, "", false, 0, false, false, false},
      {1, 20000, 1020, {}, "", false, 1, false, false, false},
      {1, 20001, 1020, {10362}, ") Send/receive timeout\n", false, 1, true, false, false},
      {2, 0, 0, {10000}, "(STAT at 2024.01.15 09:0", true, 0, false, false, true},
      {3, 0, 0, {10000}, "(STAT at 2024.01.15 09:0", true, 0, false, true, true},
      {4, 0, 0, {10000}, "(WARN at 2024.01.15 09:0", true, 0, false, false, true},
      {5, 0, 0, {10153}, "(WARN at 2024.01.15 09:0", false, 0, false, false, true},
      {6, 0, 0, {10152}, "(ERRO at 2024.01.15 09:0", false, 0, false, false, true},
      {7, 0, 0, {10170}, "(ERRO at 2024.01.15 09:0", false, 0, false, true, true},
      {8, 0, 0, {10361}, "(ERRO at 2024.01.15 09:0", false, 8, true, false, false},
  };
  // With the current host moved last and index 0 picked, a switch lands on another host, which
  // remoteAddress then shows.
  ManRoot::setHostChooser(&firstIndex);
  started(CONFIG);
  write("Mir.Settings.man_ShowStatistics", TextVar("40000"));
  deliver();
  for (const bool dropped : {false, true}) {
    for (const Case& c : cases) {
      // Only an item being sent is marked as dropped.
      if (dropped && c.status == 0) continue;
      SCOPED_TRACE(std::to_string(c.status) + (dropped ? " dropped" : ""));
      s_Exit = false;
      while (!root->sendQueue().empty()) root->sendQueue().removeFirst();
      root->setState(0);
      // Taken before the check, so a switch shows up as a changed address.
      const std::string hostBefore = remoteAddress();
      FakeParser& item = queueItem();
      deletions = 0;
      // Dropping marks an item that is being sent, so the status is set to SENDING first and only
      // afterwards to the case's status.
      if (dropped) {
        item.sendStatus = ManSendQueue::SENDING;
        root->dropQueued(*root->archive("Arch1"));
      }
      // Backdates the start of the send on the steady clock by the case's duration.
      item.statusTime = steadyTimeMs() - c.sendingForMs;
      item.sendStatus = c.status;
      // Clears the requests and the log so the checks see only what checkSender does.
      Platform::clearRequests();
      takeLog();
      root->checkSender();
      EXPECT_EQ(writtenCodes("Mir.State.ev_MessageOut"), c.events);
      EXPECT_EQ(root->state(), c.state);
      const std::string log = takeLog();
      EXPECT_TRUE(contains(log, c.logged)) << log;
      if (c.status >= 2) {
        EXPECT_TRUE(contains(log, ") first second\n")) << log;
      }
      const bool removed = dropped ? c.removedWhenDropped : c.removed;
      EXPECT_EQ(root->sendQueue().empty(), removed);
      EXPECT_EQ(deletions, removed ? 1 : 0);
      if (!removed && !root->sendQueue().empty()) {
        EXPECT_EQ(item.sendStatus, c.statusAfter);
      }
      EXPECT_EQ(s_Exit.load(), c.exits);
      EXPECT_EQ(remoteAddress() != hostBefore, c.switchesHost) << hostBefore;
    }
  }
  ManRoot::setHostChooser(nullptr);
}

TEST_F(SupervisionTest, ASendAfterCommand10LeavesTheManagerReady) {
  started(CONFIG);
  commandManager(*root, 10);
  // Resets the state the command wrote, so 1010 can come only from the supervision of the sent
  // item.
  root->setState(0);
  queueItem().sendStatus = ManSendQueue::SENT;
  root->checkSender();
  EXPECT_EQ(root->state(), 1010);
}

TEST_F(SupervisionTest, NothingIsSupervisedWhileHeldOrStopping) {
  started(CONFIG);
  FakeParser& item = queueItem();
  item.sendStatus = ManSendQueue::SENT;
  // Sets each flag in turn and clears it again, so each one is tested alone.
  for (std::atomic<bool>* flag : {&s_Hold, &s_Exit}) {
    *flag = true;
    root->checkSender();
    EXPECT_FALSE(root->sendQueue().empty());
    *flag = false;
  }
}

TEST_F(SupervisionTest, ArchiveCommand40RemovesOnlyItsArchivesItems) {
  // The settings, state and archive elements a second archive needs in order to start.
  Platform::store().loadText(
      "element MirArch2.Settings.arch_DataPath TEXT = \"/tmp\"\n"
      "element MirArch2.Settings.arch_MaxCpuUsage FLOAT = 0.5\n"
      "element MirArch2.Settings.sql_Period INT = 60\n"
      "element MirArch2.Settings.sql_AlwaysUsePeriod BIT = false\n"
      "element MirArch2.Settings.sql_MaxDpeNumber INT = 50\n"
      "element MirArch2.Settings.arch_TotalDpe INT = 0\n"
      "element MirArch2.Settings.arch_LastRefStart TIME = 0\n"
      "element MirArch2.Settings.arch_LastRefEnd TIME = 0\n"
      "element MirArch2.State.st_CommandIn INT = 0\n"
      "element MirArch2.State.st_StateOut INT = 0\n"
      "element MirArch2.State.ev_MessageOut INT = 0\n"
      "element Arch2.state INT = 1\n"
      "element Arch2.action.fileSwitch.progress INT = 0\n"
      "element Arch2.size.maxDpElGet INT = 100\n"
      "element Arch2.size.maxValuesGet INT = 1000\n",
      "second archive");
  started("[Arch1]\ndpe = Plant.temp\nname = temp\n[Arch2]\ndpe = Plant.level\nname = level\n");
  ManArchive& second = *root->archive("Arch2");
  queueItem();
  auto other = std::make_unique<FakeParser>(root.get(), &second, &deletions);
  other->addFile("other.xml");
  root->sendQueue().queue(std::move(other));
  // Arch2's item sits between two Arch1 items, so a removal from the middle of the queue is
  // checked.
  queueItem();
  write("MirArch2.State.st_CommandIn", IntegerVar(40));
  deliver();
  // Runs the second archive's command handling after the hotlink of command 40 has arrived.
  second.command();
  const auto items = root->sendQueue().items();
  ASSERT_EQ(items.size(), 2u);
  for (const oManParser* item : items) EXPECT_EQ(item->archive, root->archive("Arch1"));
}

class HostTest : public MirelowTest {
 protected:
  static int32_t chosen;
  static std::vector<int32_t> counts;
  // Records how many candidates it was offered and returns the fixture's fixed choice.
  static int32_t choose(int32_t count) {
    counts.push_back(count);
    return chosen;
  }
  // Resets the global chooser even when a test fails before doing so itself.
  void TearDown() override {
    ManRoot::setHostChooser(nullptr);
    MirelowTest::TearDown();
  }
  static void withHosts(const char* hosts, const char* ports) {
    // Drops the fixture's host and port lines and loads the test's own lists in their place.
    reloadStoreWithout({"tcp_RemoteHostList", "tcp_RemotePortList"});
    Platform::store().loadText(std::string("element Mir.Settings.tcp_RemoteHostList DYNTEXT = ") + hosts +
                                   "\nelement Mir.Settings.tcp_RemotePortList DYNINT = " + ports + "\n",
                               "hosts");
  }
  std::vector<std::string> hosts() const {
    std::vector<std::string> list;
    // Pairs hosts and ports by position, in the order the manager keeps them.
    for (size_t i = 0; i < root->remoteHosts().size(); ++i) {
      list.push_back(root->remoteHosts()[i].str() + ":" + std::to_string(root->remotePorts()[i]));
    }
    return list;
  }
};

int32_t HostTest::chosen = 0;
std::vector<int32_t> HostTest::counts;

TEST_F(HostTest, TheCurrentHostBecomesTheLastCandidate) {
  withHosts("[\"h1\", \"h2\", \"h3\"]", "[1, 2, 3]");
  ManRoot::setHostChooser(&choose);
  counts.clear();
  // At start the chooser is offered all 3 hosts and picks index 1, h2.
  chosen = 1;
  started(CONFIG);
  EXPECT_EQ(remoteAddress(), "h2:2");
  EXPECT_EQ(root->remoteHosts().size(), 3u);
  chosen = 1;
  // The current host h2 moves to the end, giving h1, h3, h2. Only the first 2 are offered, and
  // index 1 picks h3, which is also written back to the settings.
  root->selectRemoteHost();
  EXPECT_EQ(remoteAddress(), "h3:3");
  EXPECT_EQ(hosts(), (std::vector<std::string>{"h1:1", "h3:3", "h2:2"}));
  EXPECT_EQ(counts, (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(Platform::store().read("Mir.Settings.tcp_RemoteHost")->formatValue().str(), "\"h3\"");
  EXPECT_EQ(intValue("Mir.Settings.tcp_RemotePort"), 3);
}

TEST_F(HostTest, OneHostStaysAndNoneChangesNothing) {
  withHosts("[\"h1\"]", "[1]");
  ManRoot::setHostChooser(&choose);
  counts.clear();
  started(CONFIG);
  root->selectRemoteHost();
  EXPECT_EQ(remoteAddress(), "h1:1");
  EXPECT_TRUE(counts.empty()) << "no random choice for one host";

  // With empty lists, selecting keeps the address the manager started with and sends no request.
  withHosts("[]", "[]");
  started(CONFIG);
  const std::string single = remoteAddress();
  Platform::clearRequests();
  root->selectRemoteHost();
  EXPECT_EQ(remoteAddress(), single);
  EXPECT_TRUE(Platform::requests().empty());
}

// The flush at the end of each split piece: a file left open past its piece would
// take the next piece's rows, which a rejected answer there would discard with it.
TEST_F(MirelowTest, AFlushWithoutWaitingCompletesTheFilesOfEverySize) {
  ManRoot& manager = started(CONFIG);
  // Each file holds one row: below size 5, with no size (0), and kept open (-1). The flush
  // completes them all in each case.
  for (const int32_t fileSize : {5, 0, -1}) {
    write("Mir.Settings.tcp_FileSize", IntegerVar(fileSize));
    deliver();
    for (const char* name : {"a", "b"}) {
      auto item = std::make_unique<FakeParser>(&manager, manager.archive("Arch1"));
      item->addFile(name, 1);
      manager.sendQueue().queue(std::move(item));
    }
    manager.flushQueue(false);
    for (const oManParser* item : manager.sendQueue().items()) {
      EXPECT_TRUE(item->files.front()->complete) << fileSize;
    }
    while (!manager.sendQueue().empty()) manager.sendQueue().removeFirst();
  }
}

TEST_F(MirelowTest, RecoveryQueuesItsOwnLeftoverAndDeletesAForeignOneOnlyOutsideTheProjectDirectory) {
  struct Case {
    const char* dataPath;  // setting, below the project directory
    const char* foreign;
    bool foreignKept;
  };
  const Case cases[] = {
      {"leftovers", "other.xml", false},
      // The project directory itself holds files of others. The name's byte is escaped in
      // the log (DEL: Windows takes no byte below 0x20 in a file name).
      {"", "panel\x7f.xml", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataPath);
    write("MirArch1.Settings.arch_DataPath", TextVar(c.dataPath));
    started(CONFIG);
    // The data path lies below the test's project directory; an empty path means the directory
    // itself.
    const std::string path = directory + "/" + c.dataPath;
    // A leftover named in the plug-in's manner, holding one row.
    std::ofstream(path + "/yund_1_1.xml") << "<row var=\"temp\" dpe=\"Plant.temp\"><v>1</v></row>\n";
    std::ofstream(path + "/" + c.foreign) << "<other/>\n";
    // Recovery must leave the process's working directory as it found it.
    const auto workingDirectory = std::filesystem::current_path();
    root->recoverFiles();
    EXPECT_EQ(std::filesystem::current_path(), workingDirectory);
    const auto items = root->sendQueue().items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->files.front()->name, "yund_1_1.xml");
    EXPECT_EQ(items[0]->files.front()->size, 1);
    // The recovered file stays on disk and is queued from where it lies.
    EXPECT_TRUE(std::filesystem::exists(path + "/yund_1_1.xml"));
    EXPECT_EQ(std::filesystem::exists(path + "/" + c.foreign), c.foreignKept);
    const std::string log = takeLog();
    EXPECT_EQ(contains(log, "(WARN at "), c.foreignKept) << log;
    EXPECT_EQ(contains(log, "/panel\\x7F.xml is not the plug-in's and stays in the project directory\n"),
              c.foreignKept)
        << log;
    // Removed so the next case's recovery does not find it again.
    std::filesystem::remove(path + "/yund_1_1.xml");
  }
}

}  // namespace
