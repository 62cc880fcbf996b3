// The toolkit's floating-point reader against the C library's strtod, both over the same
// texts of the kinds a value conversion meets (short decimals, "%f" and "%e" output,
// integers, seventeen significant digits), and over texts at and below the smallest normal
// double, where the reader decides whether to report an underflow; the time is that of one text.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>

#include "CLocaleNumbers.h"
#include "RatioReporter.h"

namespace {

constexpr const char* kTexts[] = {"3.14159",
                                  "-273.15",
                                  "0.1",
                                  "42",
                                  "123.456000",
                                  "1.234560e+02",
                                  "6.02214076e23",
                                  "-1.5e-7",
                                  "0.30000000000000004",
                                  "1.7976931348623157e308",
                                  "2.5",
                                  "100000"};

// Subnormal results, exact and not.
constexpr const char* kSubnormalTexts[] = {"4.9406564584124654e-324",
                                           "1e-310",
                                           "-3.5e-320",
                                           "1.1125369292536007e-308",
                                           "2.2250738585072009e-308",
                                           "0.0000000000000000000000000000000000000000000000000001e-270"};
// The smallest normal number, written as it is printed, longer, and reached by rounding from
// below and from above.
constexpr const char* kSmallestNormalTexts[] = {"2.2250738585072014e-308",
                                                "2.2250738585072012e-308",
                                                "2.225073858507201383090232717332e-308",
                                                "2.2250738585072011e-308",
                                                "-2.22507385850720139e-308",
                                                "22250738585072013.8e-324"};

template <size_t count, class Read>
void readEachText(benchmark::State& state, const char* const (&texts)[count], Read read) {
  size_t next = 0;
  for (auto _ : state) {
    char* end = nullptr;
    double value = read(texts[next], &end);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(end);
    next = next + 1 == count ? 0 : next + 1;
  }
}

double strtodOf(const char* text, char** end) {
  return std::strtod(text, end);
}

void BM_ToDouble(benchmark::State& state) {
  readEachText(state, kTexts, CLocaleNumbers::toDouble);
}
BENCHMARK(BM_ToDouble);

void BM_Strtod(benchmark::State& state) {
  readEachText(state, kTexts, strtodOf);
}
BENCHMARK(BM_Strtod);

void BM_ToDoubleSubnormal(benchmark::State& state) {
  readEachText(state, kSubnormalTexts, CLocaleNumbers::toDouble);
}
BENCHMARK(BM_ToDoubleSubnormal);

void BM_StrtodSubnormal(benchmark::State& state) {
  readEachText(state, kSubnormalTexts, strtodOf);
}
BENCHMARK(BM_StrtodSubnormal);

void BM_ToDoubleSmallestNormal(benchmark::State& state) {
  readEachText(state, kSmallestNormalTexts, CLocaleNumbers::toDouble);
}
BENCHMARK(BM_ToDoubleSmallestNormal);

void BM_StrtodSmallestNormal(benchmark::State& state) {
  readEachText(state, kSmallestNormalTexts, strtodOf);
}
BENCHMARK(BM_StrtodSmallestNormal);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(argc, argv,
                                 {{"toDouble / strtod", "BM_ToDouble", "BM_Strtod", "goal: at most 0.5"},
                                  {"toDouble / strtod, subnormal", "BM_ToDoubleSubnormal", "BM_StrtodSubnormal",
                                   "goal: at most 3", nullptr, 3},
                                  {"toDouble / strtod, smallest normal", "BM_ToDoubleSmallestNormal",
                                   "BM_StrtodSmallestNormal", "goal: at most 3", nullptr, 3}});
}
