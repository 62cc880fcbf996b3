// Selvane's published values: one value per round from a write by another
// manager to a subscriber's copy (platform hotlink, ManDesc::update, the
// library's update queue and thread, pvssDataAccess::get, the notification),
// against a bare round of the same values as kivData through a mutex and
// condition queue to a thread that copies them.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "FloatVar.hxx"
#include "ManClock.h"
#include "ManCommon.h"
#include "ManDesc.h"
#include "ManRoot.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "RatioReporter.h"
#include "ZavoServerClient.h"
#include "ZavoServerControls.h"
#include "kivData.h"
#include "zavolibs.h"

namespace {

constexpr int64_t WAIT_MS = 5000;

// The manager publishing Plant.level as dev1$level, its main loop on a thread
// of its own, and one subscriber.
class PublishingManager {
 public:
  PublishingManager() {
    Platform::reset();
    ZavoServerControls::reset();
    PlatformClock::useSystem();
    Platform::store().loadText("element Plant.level FLOAT = 0\n", "bench");
    g_zavoDataTagName = common::strdup("value");
    g_zavoTimeTagName = common::strdup("stamp");
    // No alive counter: the manager has no settings here.
    s_Stop = true;
    m_Root = std::make_unique<ManRoot>(0, nullptr);
    zavolibsInit(0, nullptr);
    ivector<CharString> items;
    for (const char* item :
         {"dpe=Plant.level", "property=level", "direction=out", "value=double", "time=longlong"}) {
      items.add(CharString(item));
    }
    auto desc = std::make_unique<ManDesc>();
    desc->config(CharString("dev1"), items);
    desc.release();  // in the manager's list
    zavolibsStart();
    std::string error;
    m_Inbox = ZavoServerClient::subscribe("dev1", "level", error);
    m_Loop = std::thread([this] { m_Root->serve(); });
  }

  ~PublishingManager() {
    s_Exit = true;
    m_Loop.join();
    ZavoServerClient::unsubscribe(m_Inbox);
    ZavoServerControls::reset();
    m_Root.reset();
    Platform::reset();
  }

  // False when the subscriber got nothing in time.
  bool publish(double value, kivData& copy) {
    Platform::writeAsOtherManager("Plant.level", FloatVar(value));
    ZavoServerReply reply;
    if (!m_Inbox || !m_Inbox->next(reply, WAIT_MS)) return false;
    copy = reply.data;
    return true;
  }

 private:
  std::unique_ptr<ManRoot> m_Root;
  std::shared_ptr<ZavoServerInbox> m_Inbox;
  std::thread m_Loop;
};

void BM_HotlinkToSubscriber(benchmark::State& state) {
  PublishingManager manager;
  kivData copy;
  double value = 0;
  for (auto _ : state) {
    if (!manager.publish(value += 1, copy)) {
      state.SkipWithError("no notification");
      break;
    }
    benchmark::DoNotOptimize(copy);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HotlinkToSubscriber)->UseRealTime();

// The baseline's consumer: copies each queued value and says so.
class Copier {
 public:
  Copier() : m_Thread([this] { run(); }) {}
  ~Copier() {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_Stop = true;
    }
    m_Cv.notify_all();
    m_Thread.join();
  }

  void pass(const kivData& value) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Queue.push_back(value);
    const uint64_t wanted = ++m_Sent;
    m_Cv.notify_all();
    m_Cv.wait(lock, [&] { return m_Copied >= wanted; });
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
      m_Cv.wait(lock, [this] { return m_Stop || !m_Queue.empty(); });
      if (m_Stop) return;
      m_Copy = m_Queue.front();
      m_Queue.pop_front();
      ++m_Copied;
      m_Cv.notify_all();
    }
  }

  std::mutex m_Mutex;
  std::condition_variable m_Cv;
  std::deque<kivData> m_Queue;
  kivData m_Copy;
  uint64_t m_Sent = 0;
  uint64_t m_Copied = 0;
  bool m_Stop = false;
  std::thread m_Thread;
};

void BM_QueueToCopier(benchmark::State& state) {
  Copier copier;
  kivData value;
  double level = 0;
  for (auto _ : state) {
    value.removeAll();
    value.insert("value", level += 1);
    value.insert("stamp", longlong{PlatformClock::nowMs()});
    copier.pass(value);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QueueToCopier)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // Rates are the inverse of times: the bare queue's time over the published one's is the
  // published rate over the bare one's.
  return runBenchmarksWithRatios(argc, argv,
                                 {{"values per second, published / bare queue", "BM_QueueToCopier/real_time",
                                   "BM_HotlinkToSubscriber/real_time", "goal: at least 0.5"}});
}
