// The receive road of a busy driver: four library-like threads queue prepared
// properties over many connections while one thread takes them as the work
// procedure does. Baselines: the same work in the plainest way (a queue per
// connection and the queue of connections with a value waiting, in arrival
// order, under one mutex), on which the goal rests; and a bare hand-off of the
// properties through one deque under one mutex, printed for reference only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "DrvHooks.h"
#include "RatioReporter.h"
#include "qelConn.h"
#include "qelDrvRsrce.h"
#include "qelHWService.h"

namespace {

constexpr int PRODUCERS = 4;
constexpr int CONNECTIONS = 1000;
constexpr int PROPERTIES = 100000;
// The driver's two locks against the plain queue's one.
constexpr double GOAL = 1.2;
// Five threads in real time: one run swings with what else the machine schedules, so each side
// is taken at the least of many short repetitions, run in a random order among the other side's
// so that a change in the machine's other load falls on both.
constexpr int ITERATIONS = 3;
constexpr int REPETITIONS = 20;

// Connections and the properties each producer queues, made before timing.
class ReceiveLoad {
 public:
  ReceiveLoad() {
    theRsrc.m_cfgMaxRecvSz = 2 * PROPERTIES;
    for (int c = 0; c < CONNECTIONS; ++c) {
      auto conn = std::make_unique<qelConn>(true);
      conn->m_Device = common::strdup("BENCH");
      conn->m_Property = common::strdup(("P" + std::to_string(c)).c_str());
      conns_.push_back(std::move(conn));
    }
  }

  // PROPERTIES new properties spread over the connections, one list per producer.
  std::vector<std::vector<qelProp*>> prepare() const {
    std::vector<std::vector<qelProp*>> lists(PRODUCERS);
    for (int i = 0; i < PROPERTIES; ++i)
      lists[i % PRODUCERS].push_back(new qelProp(conns_[i % CONNECTIONS].get(), false));
    return lists;
  }

 private:
  std::vector<std::unique_ptr<qelConn>> conns_;
};

// Runs the producers with `push` and the consumer with `takeSome` (which
// returns how many it took) until every property went through.
template <class Push, class TakeSome>
void runRoad(std::vector<std::vector<qelProp*>>& lists, Push push, TakeSome takeSome) {
  std::vector<std::thread> producers;
  for (std::vector<qelProp*>& list : lists) {
    producers.emplace_back([&list, push] {
      for (qelProp* prop : list) push(prop);
    });
  }
  for (int taken = 0; taken < PROPERTIES;) taken += takeSome();
  for (std::thread& producer : producers) producer.join();
}

// Each iteration runs the road over properties prepared outside the timing.
template <class Push, class TakeSome>
void timeRoad(benchmark::State& state, const ReceiveLoad& load, Push push, TakeSome takeSome) {
  for (auto _ : state) {
    state.PauseTiming();
    auto lists = load.prepare();
    state.ResumeTiming();
    runRoad(lists, push, takeSome);
  }
}

void BM_ConnectionReceiveQueue(benchmark::State& state) {
  qelHWService service;
  theService = &service;
  ReceiveLoad load;
  timeRoad(state, load, qelConn::pushRecv, [] {
    // A snapshot of theReceiver, its properties taken, then its entries removed.
    std::vector<qelProp*> taken;
    kivLock();
    const int n = theReceiver.len();
    taken.reserve(n);
    for (int i = 0; i < n; ++i) {
      try {
        taken.push_back(qelConn::popRecv(i));
      } catch (int) {
        // Taken with an earlier entry of the same connection.
      }
    }
    theReceiver.clear(0, n);
    kivUnlock();
    for (qelProp* prop : taken) delete prop;
    return static_cast<int>(taken.size());
  });
  theService = nullptr;
}
BENCHMARK(BM_ConnectionReceiveQueue)
    ->UseRealTime()
    ->Iterations(ITERATIONS)
    ->Repetitions(REPETITIONS)
    ->ComputeStatistics(LEAST, leastOf)
    ->Unit(benchmark::kMillisecond);

// What the driver's queue does, written plainly: each property goes to its
// connection's queue and the connection, once per property, to the queue of
// arrivals; the consumer takes as many arrivals as are in and, for each, the
// oldest property of its connection.
void BM_SameWorkPlain(benchmark::State& state) {
  ReceiveLoad load;
  std::mutex mutex;
  std::unordered_map<qelConn*, std::deque<qelProp*>> perConnection;
  std::deque<qelConn*> arrivals;
  timeRoad(
      state, load,
      [&](qelProp* prop) {
        std::lock_guard<std::mutex> lock(mutex);
        perConnection[prop->conn()].push_back(prop);
        arrivals.push_back(prop->conn());
      },
      [&] {
        std::vector<qelProp*> taken;
        {
          std::lock_guard<std::mutex> lock(mutex);
          taken.reserve(arrivals.size());
          for (qelConn* conn : arrivals) {
            std::deque<qelProp*>& waiting = perConnection[conn];
            taken.push_back(waiting.front());
            waiting.pop_front();
          }
          arrivals.clear();
        }
        for (qelProp* prop : taken) delete prop;
        return static_cast<int>(taken.size());
      });
}
BENCHMARK(BM_SameWorkPlain)
    ->UseRealTime()
    ->Iterations(ITERATIONS)
    ->Repetitions(REPETITIONS)
    ->ComputeStatistics(LEAST, leastOf)
    ->Unit(benchmark::kMillisecond);

void BM_DequeUnderMutex(benchmark::State& state) {
  ReceiveLoad load;
  std::mutex mutex;
  std::deque<qelProp*> queue;
  timeRoad(
      state, load,
      [&](qelProp* prop) {
        std::lock_guard<std::mutex> lock(mutex);
        queue.push_back(prop);
      },
      [&] {
        std::deque<qelProp*> taken;
        {
          std::lock_guard<std::mutex> lock(mutex);
          taken.swap(queue);
        }
        for (qelProp* prop : taken) delete prop;
        return static_cast<int>(taken.size());
      });
}
BENCHMARK(BM_DequeUnderMutex)
    ->UseRealTime()
    ->Iterations(ITERATIONS)
    ->Repetitions(REPETITIONS)
    ->ComputeStatistics(LEAST, leastOf)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const std::string queue = std::string("BM_ConnectionReceiveQueue_") + LEAST;
  const std::string plainWay = std::string("BM_SameWorkPlain_") + LEAST;
  const std::string handOffWay = std::string("BM_DequeUnderMutex_") + LEAST;
  // Before the command line's own options, which may still say otherwise.
  char interleaved[] = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> args(argv, argv + argc);
  args.insert(args.begin() + 1, interleaved);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  RatioReporter reporter;
  if (!runBenchmarks(count, args.data(), reporter)) return 1;
  const double plain = reporter.ratio(queue, plainWay);
  if (plain > 0) {
    std::printf(
        "connection receive queue / the same work in the plainest way: %.2f (goal at most %.1f: %s)\n", plain,
        GOAL, plain <= GOAL ? "met" : "not met");
  }
  const double handOff = reporter.ratio(queue, handOffWay);
  if (handOff > 0)
    std::printf("connection receive queue / bare hand-off through a deque under one mutex: %.2f (no goal)\n",
                handOff);
  return 0;
}
