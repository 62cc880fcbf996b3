// The toolkit's floating-point reader against the C library's strtod, both over the same
// texts of the kinds a value conversion meets (short decimals, "%f" and "%e" output,
// integers, seventeen significant digits); the time is that of one text.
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
constexpr size_t kTextCount = sizeof kTexts / sizeof kTexts[0];

template <class Read>
void readEachText(benchmark::State& state, Read read) {
  size_t next = 0;
  for (auto _ : state) {
    char* end = nullptr;
    double value = read(kTexts[next], &end);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(end);
    next = next + 1 == kTextCount ? 0 : next + 1;
  }
}

void BM_ToDouble(benchmark::State& state) {
  readEachText(state, CLocaleNumbers::toDouble);
}
BENCHMARK(BM_ToDouble);

void BM_Strtod(benchmark::State& state) {
  readEachText(state, [](const char* text, char** end) { return std::strtod(text, end); });
}
BENCHMARK(BM_Strtod);

}  // namespace

int main(int argc, char** argv) {
  return runBenchmarksWithRatios(argc, argv,
                                 {{"toDouble / strtod", "BM_ToDouble", "BM_Strtod", "goal: at most 0.5"}});
}
