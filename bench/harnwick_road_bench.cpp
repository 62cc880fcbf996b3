// Device updates through Harnwick's whole receive road: a library thread
// hands single-tag Int updates of many connections to their reply handlers,
// the main thread runs the work procedure's turns until every value is in
// its element. Baseline: the same two threads passing a {tag, int} record
// through a deque under one mutex, copied in and copied out.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DriverPlatform.hxx"
#include "DrvHooks.h"
#include "ManClock.h"
#include "NoRequest.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "RatioReporter.h"
#include "TurnDriver.h"
#include "ZavoSim.h"
#include "kivData.h"
#include "kivReplyHandler.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"

namespace {

constexpr int CONNECTIONS = 100;
constexpr int ROUNDS = 100;
constexpr int UPDATES = CONNECTIONS * ROUNDS;
constexpr int64_t START_MS = 1329945808045;
constexpr const char* TAG = "v";

std::string elementName(int connection) {
  return "Bench.v" + std::to_string(connection);
}

// The value of `connection` in `round` of the iteration starting at `base`.
int32_t valueOf(int32_t base, int round, int connection) {
  return base + round * CONNECTIONS + connection;
}

// Every element holds the last value sent to it.
bool allStored(int32_t base) {
  for (int c = 0; c < CONNECTIONS; ++c) {
    const std::unique_ptr<Variable> value = Platform::store().read(elementName(c).c_str());
    if (!value || value->formatValue(CharString()).str() != std::to_string(valueOf(base, ROUNDS - 1, c)))
      return false;
  }
  return true;
}

bool receiveQueueEmpty() {
  std::lock_guard<qelMutex> lock(mtxKivAccess);
  return theReceiver.len() == 0;
}

void BM_ReceiveRoad(benchmark::State& state) {
  const std::vector<qelConn*> conns(theConn.begin(), theConn.end());
  if (conns.size() != CONNECTIONS) {
    state.SkipWithError("the addresses were not registered");
    return;
  }
  int32_t base = 0;
  for (auto _ : state) {
    base += UPDATES;
    std::atomic<bool> sent{false};
    std::thread library([&] {
      const NoRequest request;
      for (int round = 0; round < ROUNDS; ++round) {
        for (int c = 0; c < CONNECTIONS; ++c) {
          kivData data;
          data.insert(TAG, valueOf(base, round, c));
          conns[c]->m_Reply->handleReply(request, data);
        }
      }
      sent = true;
    });
    // A turn begun after the last update takes every property still queued.
    for (bool last = false; !last || !receiveQueueEmpty();) {
      last = sent;
      theService->workProc();
    }
    library.join();
  }
  if (!allStored(base)) state.SkipWithError("a value did not reach its element");
  state.SetItemsProcessed(state.iterations() * UPDATES);
}
BENCHMARK(BM_ReceiveRoad)->UseRealTime()->Unit(benchmark::kMillisecond);

struct Update {
  std::string tag;
  int32_t value;
};

void BM_DequeUnderMutex(benchmark::State& state) {
  std::vector<std::string> tags;
  for (int c = 0; c < CONNECTIONS; ++c) tags.push_back("PS" + std::to_string(c) + "$Acq$" + TAG);
  std::mutex mutex;
  std::deque<Update> queue;
  std::vector<int32_t> stored(CONNECTIONS);
  for (auto _ : state) {
    std::thread library([&] {
      for (int round = 0; round < ROUNDS; ++round) {
        for (int c = 0; c < CONNECTIONS; ++c) {
          const Update update{tags[c], valueOf(0, round, c)};
          std::lock_guard<std::mutex> lock(mutex);
          queue.push_back(update);
        }
      }
    });
    for (int taken = 0; taken < UPDATES;) {
      std::unique_lock<std::mutex> lock(mutex);
      if (queue.empty()) {
        lock.unlock();
        std::this_thread::yield();
        continue;
      }
      const Update update = queue.front();
      queue.pop_front();
      lock.unlock();
      stored[update.value % CONNECTIONS] = update.value;
      ++taken;
    }
    library.join();
  }
  benchmark::DoNotOptimize(stored.data());
  state.SetItemsProcessed(state.iterations() * UPDATES);
}
BENCHMARK(BM_DequeUnderMutex)->UseRealTime()->Unit(benchmark::kMillisecond);

// The driver on the stand-ins with one input address per connection, on
// virtual time, so that a framework turn does not wait.
void prepareDriver() {
  DriverPlatform::reset();
  // The ratio is the driver's own, not the stand-ins' record keeping; every value
  // still goes through the platform's set into its element.
  DriverPlatform::keepRecords(false);
  Platform::keepRequests(false);
  ZavoSim::keepCalls(false);
  Platform::store().keepArchive(false);
  PlatformClock::useVirtual(START_MS);
  ManClock::bind(&PlatformClock::nowMs);
  Manager::setExitHandler([](int) {});
  theRsrc.m_cfgDefaultTCM = "default";
  theRsrc.setArgs("-m 0");
  // No update is dropped in overflow: the baseline drops none either.
  theRsrc.m_cfgMaxRecvSz = 2 * UPDATES;
  for (int c = 0; c < CONNECTIONS; ++c) {
    const std::string element = elementName(c);
    Platform::store().addElement(element.c_str(), DPELEMENT_INT);
    AddressConfig config;
    config.element = element.c_str();
    config.address = ("PS" + std::to_string(c) + "$Acq$" + TAG).c_str();
    config.transformationType = 1003;
    config.mode = 2;
    DriverPlatform::addAddress(config);
  }
}

}  // namespace

int main(int argc, char** argv) {
  prepareDriver();
  // The benchmarks run after the driver's first turn, with its addresses registered.
  int status = 0;
  DriverPlatform::stopAfterTurns(1);
  DriverPlatform::setBetweenTurns([&](uint64_t) {
    status = runBenchmarksWithRatios(
        argc, argv,
        {{"receive road / deque under one mutex", "BM_ReceiveRoad/real_time", "BM_DequeUnderMutex/real_time",
          "goal: at most 5"}});
  });
  RoadManager manager;
  manager.mainProcedure(0, nullptr);
  return status;
}
