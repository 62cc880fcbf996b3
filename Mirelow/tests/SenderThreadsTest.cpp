// The sender thread with its back-off, and what the main thread may do to the queue
// and the plug-in's settings while an item is being sent.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "FakePlugin.h"
#include "IntegerVar.hxx"
#include "LoggingService.h"
#include "ManGlobals.h"
#include "ManHooks.h"
#include "ManSendQueue.h"
#include "ManSender.h"
#include "ManTime.h"
#include "MirelowFixture.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "StepGate.h"
#include "yundlib_ex.h"

namespace {

std::mutex g_sleepMutex;
std::vector<int64_t> g_sleeps;

// Records the sender's pauses other than its idle polling, and sleeps only briefly.
void recordSleep(int64_t ms) {
  if (ms != ManSender::IDLE_MS) {
    std::lock_guard<std::mutex> lock(g_sleepMutex);
    g_sleeps.push_back(ms);
  }
  std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void awaitFinalStatus(const oManParser& item) {
  while (item.sendStatus.load() <= ManSendQueue::SENDING) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

class SenderThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    s_Exit = false;
    g_sleeps.clear();
    ManTime::setSleeper(&recordSleep);
  }
  void TearDown() override {
    ManTime::setSleeper(nullptr);
    s_Exit = false;
  }
};

TEST_F(SenderThreads, FailuresDoubleTheBackOffUpTo32SecondsAndASuccessResetsIt) {
  ManMutex mutex{80000};
  iManSettings settings;
  iManArchive archive;
  const std::atomic<int32_t> state{0};
  const FakeNet::Outcome fail = [] { throw netRepeatEx("again"); };
  FakeNet net({fail, fail, fail, fail, fail, fail, nullptr, fail});
  ManSendQueue queue(mutex, settings);
  auto item = std::make_unique<FakeParser>(&settings, &archive);
  item->addFile("file.xml");
  const FakeParser& sent = *item;
  queue.queue(std::move(item));
  ManSender sender(queue, net, state);
  std::thread thread([&sender] { sender.run(); });
  // The test stands in for the supervision: every outcome but the last puts the item back.
  // The last stays final, so that no ninth send can start between the sender's look at the
  // exit flag and its taking of the item.
  for (int send = 1; send <= 8; ++send) {
    awaitFinalStatus(sent);
    if (send < 8) queue.first()->sendStatus = ManSendQueue::WAITING;
  }
  s_Exit = true;
  thread.join();
  EXPECT_EQ(net.backoffs, (std::vector<int32_t>{1000, 2000, 4000, 8000, 16000, 32000, 32000, 1000}));
  EXPECT_EQ(g_sleeps, (std::vector<int64_t>{2000, 4000, 8000, 16000, 32000, 32000, 100, 2000}));
}

// A send that lasts until the test lets it return.
class BlockingNet : public oManNet, public StepGate {
 public:
  void send(oManParser*, bool, int32_t) override { enterAndWait(); }
};

using SendingThreads = MirelowTest;

TEST_F(SendingThreads, AnItemDroppedOrASettingChangedDuringItsSendWaitsForTheSendToReturn) {
  started("[Arch1]\ndpe = Plant.temp\nname = temp\n");
  ManTime::setSleeper(&recordSleep);
  std::atomic<int> deletions{0};
  auto item = std::make_unique<FakeParser>(root.get(), root->archive("Arch1"), &deletions);
  item->addFile("file.xml");
  const FakeParser& queued = *item;
  root->sendQueue().queue(std::move(item));
  const std::atomic<int32_t> state{0};
  BlockingNet net;
  ManSender sender(root->sendQueue(), net, state);
  std::thread thread([&sender] { sender.run(); });
  net.awaitEntered();

  write("MirArch1.State.st_CommandIn", IntegerVar(40));
  write("Mir.Settings.tcp_FileSize", IntegerVar(7));
  deliver();
  root->archive("Arch1")->command();
  root->checkSender();
  EXPECT_EQ(deletions, 0) << "the item is being sent";
  EXPECT_EQ(root->sendQueue().items().size(), 1u);
  EXPECT_EQ(root->tcp_FileSize, 0) << "the plug-in may be reading it";

  net.release();
  awaitFinalStatus(queued);
  Platform::clearRequests();
  root->checkSender();
  EXPECT_EQ(deletions, 1);
  EXPECT_TRUE(root->sendQueue().empty());
  EXPECT_EQ(writtenCodes("Mir.State.ev_MessageOut"), std::vector<int32_t>{10000}) << "its send went through";
  EXPECT_EQ(root->tcp_FileSize, 7);
  s_Exit = true;
  thread.join();
  ManTime::setSleeper(nullptr);
}

TEST_F(SendingThreads, ASendOutlastingItsTimeOutStopsTheManagerWhenTheClockIsSetBack) {
  started("[Arch1]\ndpe = Plant.temp\nname = temp\n");
  ManTime::setSleeper(&recordSleep);
  auto item = std::make_unique<FakeParser>(root.get(), root->archive("Arch1"));
  item->addFile("file.xml");
  root->sendQueue().queue(std::move(item));
  const std::atomic<int32_t> state{0};
  BlockingNet net;
  ManSender sender(root->sendQueue(), net, state);
  std::thread thread([&sender] { sender.run(); });
  net.awaitEntered();

  stepWallClock(-3600000);
  PlatformClock::advance(20000);
  root->checkSender();
  EXPECT_FALSE(s_Exit) << "within tcp_Timeout";
  PlatformClock::advance(1);
  root->checkSender();
  EXPECT_TRUE(s_Exit);
  EXPECT_EQ(writtenCodes("Mir.State.ev_MessageOut"), std::vector<int32_t>{10362});
  s_Exit = true;
  net.release();
  thread.join();
  ManTime::setSleeper(nullptr);
}

// The sender's pauses summed as the time they stand for, without sleeping.
std::atomic<int64_t> g_pausedMs{0};

void sumPause(int64_t ms) {
  g_pausedMs += ms;
  std::this_thread::yield();
}

size_t occurrences(const std::string& text, const std::string& part) {
  size_t found = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++found;
  return found;
}

// With the single host's port refused the plug-in is given port 0: the refusal is told
// once, and no send fails on that port round after round, each failure told again.
TEST_F(SendingThreads, ARefusedPortIsToldOnceAndNoSendFailsOnItRoundAfterRound) {
  reloadStoreWithout({"tcp_RemotePortList", "Mir.Settings.tcp_RemotePort "});
  Platform::store().loadText("element Mir.Settings.tcp_RemotePortList DYNINT = []\n"
                             "element Mir.Settings.tcp_RemotePort INT = 70000\n",
                             "refused");
  writeConfig("[Arch1]\ndpe = Plant.temp\nname = temp\n");
  ManRoot& manager = makeRoot();
  ASSERT_TRUE(manager.connect());
  ASSERT_EQ(manager.startUp(), ManRoot::Start::Ready);
  ASSERT_EQ(manager.tcp_RemotePort, 0);
  g_pausedMs = 0;
  ManTime::setSleeper(&sumPause);
  auto item = std::make_unique<FakeParser>(&manager, manager.archive("Arch1"));
  item->addFile("file.xml");
  manager.sendQueue().queue(std::move(item));
  const std::atomic<int32_t> state{0};
  ManSender sender(manager.sendQueue(), *manager.net(), state);
  std::thread thread([&sender] { sender.run(); });
  // Two minutes of the sender's time: failures back off 2, 4, 8, 16, 32, 32 ... s.
  while (g_pausedMs < 120000) {
    manager.checkSender();
    std::this_thread::yield();
  }
  s_Exit = true;
  thread.join();
  ManTime::setSleeper(nullptr);
  const std::string log = takeLog();
  EXPECT_EQ(occurrences(log, ") Mir Settings.tcp_RemotePort: 70000 is no port and is refused; no file is sent "
                             "until a command 10 or 20 reads a usable one\n"),
            1u)
      << log;
  EXPECT_EQ(occurrences(log, "no port (1 to 65535)"), 0u) << log;
  EXPECT_EQ(manager.sendQueue().items().size(), 1u) << "kept for a usable port";
}

// The refusal's remedy as it reads: the port refused by a command 10, corrected, and
// command 10 written again; the port is taken and the file held meanwhile is sent.
TEST_F(SendingThreads, ARefusedPortCorrectedIsTakenByCommand10WrittenAgainAndTheHeldFileIsSent) {
  LoggingService service;
  reloadStoreWithout({"tcp_RemotePortList", "Mir.Settings.tcp_RemoteHost ", "Mir.Settings.tcp_RemotePort ",
                      "arch_DataPath"});
  Platform::store().loadText("element Mir.Settings.tcp_RemotePortList DYNINT = []\n"
                             "element Mir.Settings.tcp_RemoteHost TEXT = \"127.0.0.1\"\n"
                             "element Mir.Settings.tcp_RemotePort INT = 70000\n"
                             "element MirArch1.Settings.arch_DataPath TEXT = \"held\"\n",
                             "refused");
  ManRoot& manager = started("[Arch1]\ndpe = Plant.temp\nname = temp\n");
  const std::string rows = "<row var=\"temp\" dpe=\"Plant.temp\"><v>1</v></row>\n";
  // In binary: the service receives the file's bytes, on Windows too.
  std::ofstream(std::filesystem::u8path(directory + "/held/yund_1_1.xml"), std::ios::binary) << rows;
  manager.recoverFiles();
  ASSERT_EQ(manager.sendQueue().items().size(), 1u);
  ManTime::setSleeper(&recordSleep);
  const std::atomic<int32_t> state{0};
  ManSender sender(manager.sendQueue(), *manager.net(), state);
  std::thread thread([&sender] { sender.run(); });

  commandManager(manager, 10);
  EXPECT_EQ(manager.tcp_RemotePort, 0);
  const std::string log = takeLog();
  EXPECT_EQ(occurrences(log, ") Mir Settings.tcp_RemotePort: 70000 is no port and is refused; no file is sent "
                             "until a command 10 or 20 reads a usable one\n"),
            1u)
      << log;
  write("Mir.Settings.tcp_RemotePort", IntegerVar(service.port()));
  commandManager(manager, 10);
  EXPECT_EQ(manager.tcp_RemotePort, service.port());
  EXPECT_EQ(manager.lastCommand(), 10);
  // Real time only bounds a failure: the verdict is the file's arrival.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (manager.tcp_RemotePort == service.port() && !manager.sendQueue().empty() &&
         std::chrono::steady_clock::now() < giveUp) {
    manager.checkSender();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  s_Exit = true;
  thread.join();
  ManTime::setSleeper(nullptr);
  EXPECT_TRUE(manager.sendQueue().empty());
  const std::vector<ReceivedFile> received = service.received();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].name, "yund_1_1.xml");
  EXPECT_EQ(received[0].content, rows);
}

}  // namespace
