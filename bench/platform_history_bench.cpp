// The platform stand-in loading a store file's history of one element: two million lines, as many
// as the store file's size limit holds, in time order, newest first and shuffled. Prints the load
// of each order over the load in time order, the least of a few repetitions; goal: at most 2,
// whatever the order (a load that put each line in place among those before it would move them
// all per line: hours for the newest first).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "DpStore.hxx"
#include "RatioReporter.h"

namespace {

constexpr int LINES = 2000000;
constexpr const char* ELEMENT = "H.v";
constexpr int64_t START_MS = 1700000000000;
constexpr int REPETITIONS = 3;

enum class Order { Time, NewestFirst, Shuffled };

// The store file: the element and its history, a value a second, its lines in the order given.
std::string storeText(Order order) {
  std::vector<int> seconds(LINES);
  std::iota(seconds.begin(), seconds.end(), 0);
  if (order == Order::NewestFirst) std::reverse(seconds.begin(), seconds.end());
  if (order == Order::Shuffled) std::shuffle(seconds.begin(), seconds.end(), std::mt19937(56));
  std::string text = std::string("element ") + ELEMENT + " FLOAT\n";
  const std::string head = std::string("history ") + ELEMENT + " ";
  for (const int second : seconds) {
    text += head;
    text += std::to_string(START_MS + 1000 * static_cast<int64_t>(second));
    text += " = ";
    text += std::to_string(second % 1000);
    text += '\n';
  }
  return text;
}

// Whether the store holds the whole history, oldest first.
bool loadedWhole(const DpStore& store) {
  DpIdentifier id;
  if (!store.getId(ELEMENT, id)) return false;
  const ArchivedValues& values = *store.archived(id);
  return values.size() == static_cast<size_t>(LINES) && values.front().time.toMilliSeconds() == START_MS &&
         std::is_sorted(values.begin(), values.end(), [](const ArchivedValue& a, const ArchivedValue& b) {
           return a.time.toMilliSeconds() < b.time.toMilliSeconds();
         });
}

void BM_Load(benchmark::State& state, Order order) {
  const std::string text = storeText(order);
  if (text.size() > DpStore::MAX_FILE_SIZE) {
    state.SkipWithError("larger than a store file may be");
    return;
  }
  for (auto _ : state) {
    auto store = std::make_unique<DpStore>();
    store->loadText(text, "history");
    // The check and the store's release are no part of the load.
    state.PauseTiming();
    if (!loadedWhole(*store)) state.SkipWithError("the history did not load whole in time order");
    store.reset();
    state.ResumeTiming();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}

struct Run {
  const char* name;
  Order order;
};

constexpr Run RUNS[] = {
    {"load/time_order", Order::Time},
    {"load/newest_first", Order::NewestFirst},
    {"load/shuffled", Order::Shuffled},
};

}  // namespace

int main(int argc, char** argv) {
  for (const Run& run : RUNS) {
    benchmark::RegisterBenchmark(run.name, BM_Load, run.order)
        ->Iterations(1)
        ->Repetitions(REPETITIONS)
        ->ComputeStatistics(LEAST, leastOf)
        ->Unit(benchmark::kMillisecond);
  }
  return runBenchmarksWithRatios(
      argc, argv,
      {
          {"history newest first over time order", "load/newest_first_least", "load/time_order_least",
           "goal at most 2", nullptr, 2},
          {"history shuffled over time order", "load/shuffled_least", "load/time_order_least", "goal at most 2",
           nullptr, 2},
      });
}
