// Cost of one device update through kivData: ten tagged values stored, then
// every one read back by tag, against the same work on a vector of
// tag-value pairs with the same linear lookup.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "RatioReporter.h"
#include "kivData.h"

namespace {

// Each update stores this many doubles as its waveform, so this sets the size of the largest
// tagged value in both benchmarks.
const int WAVEFORM_SIZE = 100;

// Built once per benchmark, outside the timed loop, holding 0, 0.5, 1.0 up to 49.5, so only
// copying it into the container is timed.
struct Update {
  double waveform[WAVEFORM_SIZE];
  Update() {
    for (int i = 0; i < WAVEFORM_SIZE; ++i) waveform[i] = i * 0.5;
  }
};

// A fresh kivData is built in each iteration, so its construction, the ten inserts, the ten reads
// and its destruction are all in the measured time.
void BM_KivDataUpdate(benchmark::State& state) {
  const Update update;
  for (auto _ : state) {
    kivData data;
    data.insert("value", 12.5);
    data.insert("current", 3.25f);
    data.insert("counter", int32_t{42});
    data.insert("timestamp", int64_t{1625140800000000});
    data.insert("status", true);
    // The explicit types match the extract call that reads each tag back below.
    data.insert("mode", static_cast<int16_t>(3));
    data.insert("quality", static_cast<signed char>(1));
    data.insert("setpoint", 11.0);
    data.insert("unit", "ampere per square metre");
    data.insert("waveform", update.waveform, WAVEFORM_SIZE);

    benchmark::DoNotOptimize(data.extractDouble("value"));
    benchmark::DoNotOptimize(data.extractFloat("current"));
    benchmark::DoNotOptimize(data.extractInt("counter"));
    benchmark::DoNotOptimize(data.extractLong("timestamp"));
    benchmark::DoNotOptimize(data.extractBoolean("status"));
    benchmark::DoNotOptimize(data.extractShort("mode"));
    benchmark::DoNotOptimize(data.extractByte("quality"));
    benchmark::DoNotOptimize(data.extractDouble("setpoint"));
    benchmark::DoNotOptimize(data.getString("unit"));
    uint32_t size = 0;
    benchmark::DoNotOptimize(data.getDoubleArray("waveform", size));
    // ClobberMemory makes the compiler treat all memory as possibly read, so the stores above
    // cannot be dropped as unused.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_KivDataUpdate);

using Value = std::variant<bool, signed char, int16_t, int32_t, int64_t, float, double, std::string,
                           std::vector<double>>;
using Pairs = std::vector<std::pair<std::string, Value>>;

// Callers ask only for tags set in the same iteration, and the result relies on that: it is
// dereferenced without a check against end.
const Value& find(const Pairs& pairs, const char* tag) {
  return std::find_if(pairs.begin(), pairs.end(), [tag](const auto& p) { return p.first == tag; })->second;
}

// Insert or update, as kivData does.
void set(Pairs& pairs, const char* tag, Value value) {
  // With ten distinct tags every call misses and appends, so the nth call compares against n - 1
  // pairs, 45 comparisons in all; a repeated tag would replace its value and keep one pair per
  // tag.
  auto it = std::find_if(pairs.begin(), pairs.end(), [tag](const auto& p) { return p.first == tag; });
  if (it != pairs.end()) {
    it->second = std::move(value);
  } else {
    pairs.emplace_back(tag, std::move(value));
  }
}

// The baseline: the same ten values and the same ten typed reads, on std::variant pairs.
void BM_VectorOfPairsUpdate(benchmark::State& state) {
  const Update update;
  for (auto _ : state) {
    Pairs pairs;
    // Ten slots for the ten tags, so the appends never reallocate inside the timed loop.
    pairs.reserve(10);
    set(pairs, "value", 12.5);
    set(pairs, "current", 3.25f);
    set(pairs, "counter", int32_t{42});
    set(pairs, "timestamp", int64_t{1625140800000000});
    set(pairs, "status", true);
    set(pairs, "mode", static_cast<int16_t>(3));
    set(pairs, "quality", static_cast<signed char>(1));
    set(pairs, "setpoint", 11.0);
    set(pairs, "unit", std::string("ampere per square metre"));
    set(pairs, "waveform", std::vector<double>(update.waveform, update.waveform + WAVEFORM_SIZE));

    // Each std::get names the type stored under its tag; a different type would throw
    // std::bad_variant_access.
    benchmark::DoNotOptimize(std::get<double>(find(pairs, "value")));
    benchmark::DoNotOptimize(std::get<float>(find(pairs, "current")));
    benchmark::DoNotOptimize(std::get<int32_t>(find(pairs, "counter")));
    benchmark::DoNotOptimize(std::get<int64_t>(find(pairs, "timestamp")));
    benchmark::DoNotOptimize(std::get<bool>(find(pairs, "status")));
    benchmark::DoNotOptimize(std::get<int16_t>(find(pairs, "mode")));
    benchmark::DoNotOptimize(std::get<signed char>(find(pairs, "quality")));
    benchmark::DoNotOptimize(std::get<double>(find(pairs, "setpoint")));
    benchmark::DoNotOptimize(std::get<std::string>(find(pairs, "unit")).c_str());
    benchmark::DoNotOptimize(std::get<std::vector<double>>(find(pairs, "waveform")).data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_VectorOfPairsUpdate);

}  // namespace

int main(int argc, char** argv) {
  // The single entry pairs the two benchmarks by their registered names, with the goal text shown
  // beside their ratio.
  return runBenchmarksWithRatios(argc, argv,
                                 {{"kivData update / vector of pairs update", "BM_KivDataUpdate",
                                   "BM_VectorOfPairsUpdate", "goal: at most 1.5"}});
}
