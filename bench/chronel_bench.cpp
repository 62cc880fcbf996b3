// Cost of a daylight-saving query through the script plug-in's handler,
// against the two bare local-time conversions it is made of.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "CtrlExternRuntime.hxx"
#include "CtrlThread.hxx"
#include "LongVar.hxx"
#include "RatioReporter.h"
#include "VarExpr.hxx"

namespace {

// A summer time, so the handler converts both the time and the hour after it.
constexpr int32_t kSummerTime = 1625140800;  // 2021-07-01 12:00 UTC

void BM_IsLastSummerHourThroughExecute(benchmark::State& state) {
  CtrlExternRuntime runtime;
  BaseExternHdl& hdl = runtime.load(CHRONEL_LIBRARY);
  LongVar time(kSummerTime);
  ExprList args;
  args.append(VarExpr::ref(&time));
  CtrlThread thread;
  ExecuteParamRec param;
  param.funcNum = hdl.findFunction("chronel_isLastSummerHour");
  param.args = &args;
  param.thread = &thread;
  for (auto _ : state) benchmark::DoNotOptimize(hdl.execute(param));
}
BENCHMARK(BM_IsLastSummerHourThroughExecute);

void BM_TwoBareLocaltime(benchmark::State& state) {
  std::time_t time = kSummerTime;
  std::tm tm{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(localtime_r(&time, &tm));
    const std::time_t next = time + 3600;
    benchmark::DoNotOptimize(localtime_r(&next, &tm));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TwoBareLocaltime);

}  // namespace

int main(int argc, char** argv) {
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  return runBenchmarksWithRatios(
      argc, argv,
      {{"chronel_isLastSummerHour / two localtime_r", "BM_IsLastSummerHourThroughExecute",
        "BM_TwoBareLocaltime", "goal: at most 1.3"}});
}
