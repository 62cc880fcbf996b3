// The manager toolkit's hot paths against what they cannot avoid: a log call
// that the mask filters out against one bare mask test, and feeding a
// statistics row against a bare lock, clock read and addition.
#include <benchmark/benchmark.h>


#include "ManLog.h"
#include "ManTestHooks.h"
#include "RatioReporter.h"

namespace {

constexpr mess FILTERED_KIND = {1, 0x2};
constexpr mess STAT_KIND = {4, 0x10};

void BM_MaskedLogOfCString(benchmark::State& state) {
  ManTestHooks::setMask(0x1);
  for (auto _ : state) {
    log(FILTERED_KIND, "a message of a typical length that nobody reads", true);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MaskedLogOfCString);

void BM_BareWriteMask(benchmark::State& state) {
  ManTestHooks::setMask(0x1);
  for (auto _ : state) {
    bool passes = writeMask(FILTERED_KIND.id);
    benchmark::DoNotOptimize(passes);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BareWriteMask);

void BM_FeedStatisticsRow(benchmark::State& state) {
  ManTestHooks::setMask(0x10);
  const int64_t period = 10;
  ManLog block("bench", STAT_KIND, period, true);
  block.add("entries: ", CALC_RATE, SHOW_REAL, false, " [per sec]");
  for (auto _ : state) {
    block.set(1.0, 0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FeedStatisticsRow);

void BM_BareLockClockAdd(benchmark::State& state) {
  double accumulator = 0.0;
  int64_t changed = 0;
  for (auto _ : state) {
    writeLock();
    changed = timeLongLong();
    accumulator += 1.0;
    writeUnlock();
    benchmark::DoNotOptimize(accumulator);
    benchmark::DoNotOptimize(changed);
  }
}
BENCHMARK(BM_BareLockClockAdd);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(argc, argv,
                                 {{"masked log of a C string / bare writeMask", "BM_MaskedLogOfCString",
                                   "BM_BareWriteMask", "goal: at most 1.5"},
                                  {"statistics row feed / bare lock, clock read and add",
                                   "BM_FeedStatisticsRow", "BM_BareLockClockAdd", "goal: at most 1.5"}});
}
