#ifndef ZAVO_BENCH_RATIOREPORTER_H
#define ZAVO_BENCH_RATIOREPORTER_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Console output that also keeps the time per iteration of each benchmark, so
// that main can print the ratio of a hot path to its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) nanos_[run.benchmark_name()] = run.GetAdjustedRealTime();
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

#endif
