// Cost of converting one 1000-element Double-array entry into a datapoint
// float holder through the conversion table (row 8, column 1004), against a
// bare loop copying the same doubles into a std::vector<double>.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "Qel2Dpe.h"
#include "RatioReporter.h"

namespace {

// The element count of the array both benchmarks move, so their times compare the same amount of
// data.
const int ELEMENTS = 1000;

// Built once outside each timed loop, so making the data is never measured; element i holds i *
// 0.25, so element 4 is 1.0.
struct Entry {
  kivData data;
  const kivDataEntry* entry;
  Entry() {
    std::vector<double> values(ELEMENTS);
    for (int i = 0; i < ELEMENTS; ++i) values[i] = i * 0.25;
    data.insert("waveform", values.data(), ELEMENTS);
    entry = data.get("waveform");
  }
};

void BM_GetQelDpeDoubleArray(benchmark::State& state) {
  const Entry source;
  // The table is indexed from zero, with columns starting at 1001: row 8 is index 7 and column
  // 1004 is index 3. The lookup is done before the loop, so only the call is timed.
  const GET_QELDPE convert = get_qeldpe[8 - 1][1004 - 1001];
  for (auto _ : state) {
    dpe_vars v;
    v.type = 8;
    benchmark::DoNotOptimize(convert(&v, source.entry));
    // Keeps the filled holder observable, so the compiler cannot drop the conversion's writes.
    benchmark::DoNotOptimize(v.pFloat);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_GetQelDpeDoubleArray);

void BM_CopyDoublesToVector(benchmark::State& state) {
  const Entry source;
  kivCount n = 0;
  // Fills n with the element count, 1000 here, and is read once before timing starts.
  const double* values = source.entry->getDoubleArray(n);
  for (auto _ : state) {
    // The vector is allocated on every iteration, so the baseline times an allocation as well as
    // the copy.
    std::vector<double> copy(n);
    for (kivCount i = 0; i < n; ++i) copy[i] = values[i];
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyDoublesToVector);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ratio = reporter.ratio("BM_GetQelDpeDoubleArray", "BM_CopyDoublesToVector");
  // The ratio is printed only when it is positive; for example, 2400 ns against 1000 ns prints
  // 2.40, within the goal.
  if (ratio > 0) std::printf("get_qeldpe double array / bare copy: %.2f (goal: at most 3)\n", ratio);
  benchmark::Shutdown();
  return 0;
}
