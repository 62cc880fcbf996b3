#ifndef ZAVO_BENCH_RATIOREPORTER_H
#define ZAVO_BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// The least of a benchmark's repetitions, which other load on the machine disturbs least.
constexpr const char* LEAST = "least";
// The first of a benchmark's repetitions, as the reporter keeps it.
constexpr const char* FIRST = "first";

// Console output that also keeps the time per iteration and the counters of each
// benchmark, so that main can print the ratio of a hot path to its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const double perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
      Measured measured;
      measured.nanos = run.GetAdjustedRealTime() / perSecond * 1e9;
      measured.cpuNanos = run.GetAdjustedCPUTime() / perSecond * 1e9;
      // Counters that hold a time hold it in the benchmark's unit.
      for (const auto& counter : run.counters) measured.counterNanos[counter.first] = counter.second.value / perSecond * 1e9;
      measured_[run.benchmark_name()] = measured;
      // An aggregate of repetitions also as "<registered name>_<aggregate>", e.g. "read/1000_least",
      // and the first repetition as "<registered name>_first".
      if (run.run_type == Run::RT_Aggregate) measured_[run.run_name.function_name + "_" + run.aggregate_name] = measured;
      if (run.run_type == Run::RT_Iteration && run.repetition_index == 0)
        measured_[run.run_name.function_name + "_" + FIRST] = measured;
      // One repetition has no aggregates: it is its own least.
      if (run.run_type == Run::RT_Iteration && run.repetitions == 1)
        measured_[run.run_name.function_name + "_" + LEAST] = measured;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // 0 when the benchmark did not run.
  double nanos(const std::string& name) const {
    auto it = measured_.find(name);
    return it != measured_.end() ? it->second.nanos : 0.0;
  }
  // The measuring thread's processor time; 0 when the benchmark did not run.
  double cpuNanos(const std::string& name) const {
    auto it = measured_.find(name);
    return it != measured_.end() ? it->second.cpuNanos : 0.0;
  }
  // The least processor time of the repetitions of the benchmark registered as `name`.
  double leastCpuNanos(const std::string& name) const { return cpuNanos(name + "_" + LEAST); }
  // Time of one benchmark over another's; 0 when either did not run.
  double ratio(const std::string& numerator, const std::string& denominator) const {
    const double n = nanos(numerator);
    const double d = nanos(denominator);
    return n > 0 && d > 0 ? n / d : 0.0;
  }
  // A counter of one benchmark that holds a time, over the time of another; 0 when either did
  // not run or the counter is not there.
  double counterRatio(const std::string& numerator, const std::string& counter,
                      const std::string& denominator) const {
    auto n = measured_.find(numerator);
    if (n == measured_.end()) return 0.0;
    auto c = n->second.counterNanos.find(counter);
    const double d = nanos(denominator);
    return c != n->second.counterNanos.end() && c->second > 0 && d > 0 ? c->second / d : 0.0;
  }

 private:
  struct Measured {
    double nanos = 0;
    double cpuNanos = 0;
    std::map<std::string, double> counterNanos;
  };
  std::map<std::string, Measured> measured_;
};

// One line of the summary: the time of a hot path over that of its baseline, or a counter of
// the hot path that holds a time of a part of it; with a limit above 0, also whether the ratio
// is within it.
struct BenchRatio {
  const char* what;
  const char* path;
  const char* baseline;
  const char* goal;  // null: the line shows no goal
  const char* counter = nullptr;
  double limit = 0;
};

// Registers the least of a benchmark's repetitions with ComputeStatistics(LEAST, leastOf).
inline double leastOf(const std::vector<double>& times) {
  return *std::min_element(times.begin(), times.end());
}

// Runs the registered benchmarks as the command line selects them, reporting to `reporter`;
// false, having run none, when the command line holds an option that it does not know.
inline bool runBenchmarks(int argc, char** argv, RatioReporter& reporter) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return true;
}

// Runs the registered benchmarks, then prints each ratio that both sides ran for.
inline int runBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchRatio>& ratios) {
  RatioReporter reporter;
  if (!runBenchmarks(argc, argv, reporter)) return 1;
  for (const BenchRatio& r : ratios) {
    const double ratio = r.counter != nullptr ? reporter.counterRatio(r.path, r.counter, r.baseline)
                                              : reporter.ratio(r.path, r.baseline);
    if (ratio <= 0) continue;
    if (r.goal == nullptr) {
      std::printf("%s: %.2f\n", r.what, ratio);
    } else if (r.limit > 0) {
      std::printf("%s: %.2f (%s: %s)\n", r.what, ratio, r.goal, ratio <= r.limit ? "met" : "not met");
    } else {
      std::printf("%s: %.2f (%s)\n", r.what, ratio, r.goal);
    }
  }
  return 0;
}

#endif
