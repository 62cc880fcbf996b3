// Device updates through Harnwick's whole receive road: a library thread
// hands single-tag Int updates of many connections to their reply handlers,
// the main thread runs the work procedure's turns until every value is in
// its element. Baselines: the same work in the plainest way (a library data
// set and a record per reply, the two locks, the element looked up by address,
// the value converted and set through the platform), on which the goal rests;
// and a bare hand-off of a {tag, int} record through a deque under one mutex,
// printed for reference only.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "DriverPlatform.hxx"
#include "DrvHooks.h"
#include "IntegerVar.hxx"
#include "ManClock.h"
#include "Manager.hxx"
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

// The baseline's elements, apart from the driver's.
std::string plainElementName(int connection) {
  return "Plain.v" + std::to_string(connection);
}

std::string addressOf(int connection) {
  return "PS" + std::to_string(connection) + "$Acq$" + TAG;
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
  for (int c = 0; c < CONNECTIONS; ++c) tags.push_back(addressOf(c));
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

// What the library thread hands over per reply in the plain road.
struct PlainReply {
  std::string address;
  std::unique_ptr<kivData> data;
};

// The road's work in the plainest way: per reply the library's data set and
// a record of it queued under one lock; the main thread takes each under both
// locks, looks its element up by address, converts the value and sets it.
void BM_PlainRoad(benchmark::State& state) {
  std::unordered_map<std::string, DpIdentifier> elements;
  std::vector<std::string> addresses;
  for (int c = 0; c < CONNECTIONS; ++c) {
    addresses.push_back(addressOf(c));
    DpIdentifier id;
    if (!Platform::store().getId(plainElementName(c).c_str(), id)) {
      state.SkipWithError("the baseline's elements are missing");
      return;
    }
    elements.emplace(addresses.back(), id);
  }
  std::mutex mapLock;
  std::mutex queueLock;
  std::deque<std::unique_ptr<PlainReply>> queue;
  for (auto _ : state) {
    std::thread library([&] {
      for (int round = 0; round < ROUNDS; ++round) {
        for (int c = 0; c < CONNECTIONS; ++c) {
          auto reply = std::make_unique<PlainReply>(PlainReply{addresses[c], std::make_unique<kivData>()});
          reply->data->insert(TAG, valueOf(0, round, c));
          std::lock_guard<std::mutex> lock(queueLock);
          queue.push_back(std::move(reply));
        }
      }
    });
    for (int taken = 0; taken < UPDATES;) {
      std::unique_ptr<PlainReply> reply;
      {
        std::lock_guard<std::mutex> outer(mapLock);
        std::lock_guard<std::mutex> inner(queueLock);
        if (!queue.empty()) {
          reply = std::move(queue.front());
          queue.pop_front();
        }
      }
      if (!reply) {
        std::this_thread::yield();
        continue;
      }
      const auto element = elements.find(reply->address);
      if (element == elements.end()) continue;
      const IntegerVar value(reply->data->extractInt(TAG));
      if (!Manager::dpSetTimed(PlatformClock::now(), element->second, value))
        state.SkipWithError("the platform refused a value");
      ++taken;
    }
    library.join();
  }
  state.SetItemsProcessed(state.iterations() * UPDATES);
}
BENCHMARK(BM_PlainRoad)->UseRealTime()->Unit(benchmark::kMillisecond);

constexpr const char* ROAD = "BM_ReceiveRoad/real_time";
constexpr const char* PLAIN = "BM_PlainRoad/real_time";
constexpr const char* HAND_OFF = "BM_DequeUnderMutex/real_time";
constexpr double GOAL = 4.0;

// Runs the benchmarks, then prints the road's updates per second and its
// ratios to both baselines, with the goal against the same work.
int runAndSummarise(int argc, char** argv) {
  RatioReporter reporter;
  if (!runBenchmarks(argc, argv, reporter)) return 1;
  const double roadNanos = reporter.nanos(ROAD);
  if (roadNanos <= 0) {
    std::printf("receive road: not run\n");
    return 0;
  }
  std::printf("receive road: %.0f updates per second\n", UPDATES * 1e9 / roadNanos);
  const double plain = reporter.ratio(ROAD, PLAIN);
  if (plain > 0) {
    std::printf("receive road / the same work in the plainest way: %.2f (goal at most %.0f: %s)\n", plain,
                GOAL, plain <= GOAL ? "met" : "not met");
  }
  const double handOff = reporter.ratio(ROAD, HAND_OFF);
  if (handOff > 0)
    std::printf("receive road / bare hand-off through a deque under one mutex: %.2f (no goal)\n", handOff);
  return 0;
}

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
    Platform::store().addElement(plainElementName(c).c_str(), DPELEMENT_INT);
    AddressConfig config;
    config.element = element.c_str();
    config.address = addressOf(c).c_str();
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
  DriverPlatform::setBetweenTurns([&](uint64_t) { status = runAndSummarise(argc, argv); });
  RoadManager manager;
  manager.mainProcedure(0, nullptr);
  return status;
}
