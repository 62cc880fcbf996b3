#ifndef ZAVO_BENCH_RATIOREPORTER_H
#define ZAVO_BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Console output that also keeps the time per iteration of each benchmark, so
// that main can print the ratio of a hot path to its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const double nanos = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e9;
      nanos_[run.benchmark_name()] = nanos;
      // An aggregate of repetitions also as "<registered name>_<aggregate>", e.g. "read/1000_least".
      if (run.run_type == Run::RT_Aggregate) nanos_[run.run_name.function_name + "_" + run.aggregate_name] = nanos;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // 0 when the benchmark did not run.
  double nanos(const std::string& name) const {
    auto it = nanos_.find(name);
    return it != nanos_.end() ? it->second : 0.0;
  }
  // Time of one benchmark over another's; 0 when either did not run.
  double ratio(const std::string& numerator, const std::string& denominator) const {
    const double n = nanos(numerator);
    const double d = nanos(denominator);
    return n > 0 && d > 0 ? n / d : 0.0;
  }

 private:
  std::map<std::string, double> nanos_;
};

// One line of the summary: the time of a hot path over that of its baseline; with a limit
// above 0, also whether the ratio is within it.
struct BenchRatio {
  const char* what;
  const char* path;
  const char* baseline;
  const char* goal;
  double limit = 0;
};

// The least of a benchmark's repetitions, which other load on the machine disturbs least:
// register it with ComputeStatistics(LEAST, leastOf).
constexpr const char* LEAST = "least";
inline double leastOf(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// Runs the registered benchmarks, then prints each ratio that both sides ran for.
inline int runBenchmarksWithRatios(int argc, char** argv, std::initializer_list<BenchRatio> ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const BenchRatio& r : ratios) {
    const double ratio = reporter.ratio(r.path, r.baseline);
    if (ratio <= 0) continue;
    if (r.limit > 0) {
      std::printf("%s: %.2f (%s: %s)\n", r.what, ratio, r.goal, ratio <= r.limit ? "met" : "not met");
    } else {
      std::printf("%s: %.2f (%s)\n", r.what, ratio, r.goal);
    }
  }
  return 0;
}

#endif
