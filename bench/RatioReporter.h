#ifndef ZAVO_BENCH_RATIOREPORTER_H
#define ZAVO_BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Console output that also keeps the time per iteration and the counters of each
// benchmark, so that main can print the ratio of a hot path to its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      Measured& measured = measured_[run.benchmark_name()];
      measured.time = run.GetAdjustedRealTime();
      measured.perSecond = benchmark::GetTimeUnitMultiplier(run.time_unit);
      for (const auto& counter : run.counters) measured.counters[counter.first] = counter.second.value;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // In the benchmark's time unit; 0 when the benchmark did not run.
  double nanos(const std::string& name) const {
    auto it = measured_.find(name);
    return it != measured_.end() ? it->second.time : 0.0;
  }
  // Time of one benchmark over another's; 0 when either did not run.
  double ratio(const std::string& numerator, const std::string& denominator) const {
    const double n = nanos(numerator);
    const double d = nanos(denominator);
    return n > 0 && d > 0 ? n / d : 0.0;
  }
  // A counter of one benchmark, a time in that benchmark's unit, over the time of another;
  // 0 when either did not run or the counter is not there.
  double counterRatio(const std::string& numerator, const std::string& counter,
                      const std::string& denominator) const {
    auto n = measured_.find(numerator);
    auto d = measured_.find(denominator);
    if (n == measured_.end() || d == measured_.end()) return 0.0;
    auto c = n->second.counters.find(counter);
    if (c == n->second.counters.end()) return 0.0;
    const double numeratorSeconds = c->second / n->second.perSecond;
    const double denominatorSeconds = d->second.time / d->second.perSecond;
    return numeratorSeconds > 0 && denominatorSeconds > 0 ? numeratorSeconds / denominatorSeconds : 0.0;
  }

 private:
  struct Measured {
    double time = 0;
    double perSecond = 1;  // units of the time in a second
    std::map<std::string, double> counters;
  };
  std::map<std::string, Measured> measured_;
};

// One line of the summary: the time of a hot path over that of its baseline, or a
// counter of the hot path that holds a time of a part of it.
struct BenchRatio {
  const char* what;
  const char* path;
  const char* baseline;
  const char* goal;  // null: the line shows no goal
  const char* counter = nullptr;
};

// Runs the registered benchmarks, then prints each ratio that both sides ran for.
inline int runBenchmarksWithRatios(int argc, char** argv, std::initializer_list<BenchRatio> ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const BenchRatio& r : ratios) {
    const double ratio = r.counter != nullptr ? reporter.counterRatio(r.path, r.counter, r.baseline)
                                              : reporter.ratio(r.path, r.baseline);
    if (ratio <= 0) continue;
    if (r.goal != nullptr) {
      std::printf("%s: %.2f (%s)\n", r.what, ratio, r.goal);
    } else {
      std::printf("%s: %.2f\n", r.what, ratio);
    }
  }
  return 0;
}

#endif
