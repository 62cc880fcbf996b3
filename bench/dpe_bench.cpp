// Datapoint access with waiting against the platform round trip it wraps: a
// waited read of one float element by name against a bare get of the same
// element with an answer object of its own and one dispatch.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "FloatVar.hxx"
#include "Manager.hxx"
#include "Platform.hxx"
#include "Qel2Dpe.h"
#include "RatioReporter.h"
#include "dpeAnswer.h"

namespace {

constexpr const char* ELEMENT = "Bench.level";

// Keeps the value of the answer, as a manager's own answer object would.
class BareAnswer : public WaitForAnswer {
 public:
  explicit BareAnswer(double& value) : value_(value) {}
  void callBack(DpMsgAnswer& answer) override {
    const auto& level = static_cast<const FloatVar&>(*answer.getGroup(0)->getItem(0)->getValuePtr());
    value_ = level.getValue();
  }

 private:
  double& value_;
};

DpIdentifier prepareStore() {
  Platform::reset();
  const DpIdentifier id = Platform::store().addElement(ELEMENT, DPELEMENT_FLOAT);
  Platform::store().write(id, FloatVar(2.5), TimeVar());
  return id;
}

void BM_WaitedDpeGetValue(benchmark::State& state) {
  prepareStore();
  double value = 0.0;
  dpe_vars holder(7, &value, 0, true);
  for (auto _ : state) {
    dpeAnswer::dpeGetValue(ELEMENT, &holder);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_WaitedDpeGetValue);

void BM_BareGetAndDispatch(benchmark::State& state) {
  const DpIdentifier id = prepareStore();
  double value = 0.0;
  for (auto _ : state) {
    Manager::dpGet(id, Manager::eventId, new BareAnswer(value), true);
    Manager::dispatch(0, 10000);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_BareGetAndDispatch);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ratio = reporter.ratio("BM_WaitedDpeGetValue", "BM_BareGetAndDispatch");
  if (ratio > 0) std::printf("waited dpeGetValue / bare dpGet and dispatch: %.2f (goal: at most 1.5)\n", ratio);
  benchmark::Shutdown();
  Platform::reset();
  return 0;
}
