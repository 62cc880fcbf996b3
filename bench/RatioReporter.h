#ifndef ZAVO_BENCH_RATIOREPORTER_H
#define ZAVO_BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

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
      nanos_[run.benchmark_name()] = run.GetAdjustedRealTime();
      cpuNanos_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // In the benchmark's unit; 0 when the benchmark did not run.
  double nanos(const std::string& name) const { return found(nanos_, name); }
  // The measuring thread's processor time, in the benchmark's unit; 0 when it did not run.
  double cpuNanos(const std::string& name) const { return found(cpuNanos_, name); }
  // Time of one benchmark over another's; 0 when either did not run.
  double ratio(const std::string& numerator, const std::string& denominator) const {
    const double n = nanos(numerator);
    const double d = nanos(denominator);
    return n > 0 && d > 0 ? n / d : 0.0;
  }

 private:
  static double found(const std::map<std::string, double>& times, const std::string& name) {
    const auto at = times.find(name);
    return at != times.end() ? at->second : 0.0;
  }

  std::map<std::string, double> nanos_;
  std::map<std::string, double> cpuNanos_;
};

// One line of the summary: the time of a hot path over that of its baseline.
struct BenchRatio {
  const char* what;
  const char* path;
  const char* baseline;
  const char* goal;
};

// Runs the registered benchmarks, then prints each ratio that both sides ran for.
inline int runBenchmarksWithRatios(int argc, char** argv, std::initializer_list<BenchRatio> ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const BenchRatio& r : ratios) {
    const double ratio = reporter.ratio(r.path, r.baseline);
    if (ratio > 0) std::printf("%s: %.2f (%s)\n", r.what, ratio, r.goal);
  }
  return 0;
}

#endif
