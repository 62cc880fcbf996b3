// Harnwick as a large installation runs it: the program itself, started from the command
// line on generated projects (bench/harnwick-project) of 1 000, 10 000, 100 000 and 1 000 000
// addresses. Per address: the time from the program's start (its project generated before)
// until every address is subscribed (the program logs each subscription) and the peak memory of
// the process, the least of three start-ups (one at 1 000 000). Beside it, in the same run,
// bench_harnwick_scale's registration cost per address. Goals: the start-up per address at
// 100 000 at most 3 times the registration's first repetition, which registers on memory new to
// the process as the program does; at most 5 KB of memory per address at 100 000 and 1 000 000.
// Then 10 000 devices changing once a second: the updates the driver's work procedure
// statistics count against those the devices made, within one step of every device (the
// statistics periods and the devices' steps are not aligned).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "HarnwickRun.h"

namespace {

constexpr int SIZES[] = {1000, 10000, 100000, 1000000};
// The size whose start-up is set against bench_harnwick_scale's registration cost.
constexpr int REGISTERED = 100000;
// Sizes whose peak memory per address has a goal.
constexpr int MEMORY_SIZES[] = {100000, 1000000};
// Devices that change once a second: this many updates per second.
constexpr int UPDATING = 10000;
constexpr int UPDATE_PERIOD_MS = 1000;
constexpr int UPDATE_PERIODS = 4;
// Start-ups at each size; the least counts, which other load on the machine disturbs least.
constexpr int START_UP_REPEATS = 3;
// Beyond this size one start-up, which takes minutes.
constexpr int REPEATED_UP_TO = 100000;
constexpr const char* PROPERTIES = "numb of properties: ";

using harnwick_run::Child;
using harnwick_run::Clock;
using harnwick_run::Folder;
using harnwick_run::Project;
using harnwick_run::BOUND_S;
using harnwick_run::MEMORY_GOAL_KB;
using harnwick_run::projectOf;
using harnwick_run::QUIET_PERIOD_MS;
using harnwick_run::STAT_MS;

// Reads the program's log until `n` subscriptions succeeded; false when it ended first.
bool awaitSubscribed(Child& child, int n) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(BOUND_S);
  std::string line;
  for (int subscribed = 0; subscribed < n;) {
    if (!child.nextLine(line, deadline)) return false;
    if (harnwick_run::subscribedLine(line)) ++subscribed;
  }
  return true;
}

struct StartUp {
  double secondsPerAddress = 0;
  double kilobytesPerAddress = 0;
};
std::map<int, StartUp> g_StartUps;
// Properties the work procedure handled in UPDATE_PERIODS full statistics periods; -1: not measured.
long g_Updates = -1;

void BM_StartUp(benchmark::State& state, int n) {
  for (auto _ : state) {
    Folder folder;
    // The debug mask switches on the subscription lines.
    const Project project = projectOf(n, QUIET_PERIOD_MS, "-m 0x4");
    if (!harnwick_run::generate(folder, project)) {
      state.SkipWithError("the project was not generated");
      return;
    }
    const Clock::time_point start = Clock::now();
    std::unique_ptr<Child> child = harnwick_run::start(folder, project);
    if (!child || !awaitSubscribed(*child, n)) {
      state.SkipWithError("the program did not subscribe every address");
      return;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const long peakKb = child->stop();
    state.SetIterationTime(seconds);
    // The least of the repetitions, as the registration's cost beside it.
    const StartUp measured{seconds / n, static_cast<double>(peakKb) / n};
    const auto [kept, first] = g_StartUps.emplace(n, measured);
    if (!first) {
      kept->second.secondsPerAddress = std::min(kept->second.secondsPerAddress, measured.secondsPerAddress);
      kept->second.kilobytesPerAddress = std::min(kept->second.kilobytesPerAddress, measured.kilobytesPerAddress);
    }
    state.counters["us_per_address"] = seconds * 1e6 / n;
    state.counters["KB_per_address"] = static_cast<double>(peakKb) / n;
  }
}

// The statistics periods after every address is subscribed, the first left out (it began before).
void BM_Updates(benchmark::State& state) {
  for (auto _ : state) {
    Folder folder;
    // The subscription lines and the work procedure's statistics.
    const Project project = projectOf(UPDATING, UPDATE_PERIOD_MS, "-m 0x10004");
    std::unique_ptr<Child> child;
    if (harnwick_run::generate(folder, project)) child = harnwick_run::start(folder, project);
    if (!child || !awaitSubscribed(*child, UPDATING)) {
      state.SkipWithError("the program did not subscribe every address");
      return;
    }
    const Clock::time_point begin = Clock::now();
    std::string line;
    long handled = 0;
    int periods = -1;
    while (periods < UPDATE_PERIODS && child->nextLine(line, begin + std::chrono::seconds(BOUND_S))) {
      const size_t at = line.find(PROPERTIES);
      if (at == std::string::npos) continue;
      if (++periods > 0) handled += std::atol(line.c_str() + at + std::strlen(PROPERTIES));
    }
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
    child->stop();
    if (periods == UPDATE_PERIODS) g_Updates = handled;
    state.counters["updates"] = static_cast<double>(handled);
  }
}

// bench_harnwick_scale's registration, processor ns per address at the largest size: the least
// of its repetitions and its first, on memory new to the process; 0 when not run.
struct Registration {
  double leastNs = 0;
  double firstNs = 0;
};

// The figure after `key` in `line`, 0 when there is none.
double figureAfter(const std::string& line, const std::string& key) {
  const size_t at = line.find(key);
  return at != std::string::npos ? std::atof(line.c_str() + at + key.size()) : 0.0;
}

Registration registration() {
  const std::string command = std::string(HARNWICK_SCALE_BENCH) +
                              " --benchmark_filter=^register/ --benchmark_color=false 2>/dev/null";
  const std::unique_ptr<FILE, int (*)(FILE*)> out(popen(command.c_str(), "r"), pclose);
  Registration cost;
  if (!out) return cost;
  const std::string key = " " + std::to_string(REGISTERED) + ": ";
  char buffer[4096];
  while (std::fgets(buffer, sizeof(buffer), out.get()) != nullptr) {
    // The console reporter may leave a colour reset before it.
    const char* summary = std::strstr(buffer, "register, ");
    if (summary == nullptr) continue;
    std::printf("%s", summary);
    const std::string line = summary;
    if (line.rfind("register, first repetition, ", 0) == 0) {
      cost.firstNs = figureAfter(line, key);
    } else {
      cost.leastNs = figureAfter(line, key);
    }
  }
  return cost;
}

}  // namespace

int main(int argc, char** argv) {
  for (int n : SIZES) {
    benchmark::RegisterBenchmark(("start_up/" + std::to_string(n)).c_str(), BM_StartUp, n)
        ->Iterations(1)
        ->Repetitions(n <= REPEATED_UP_TO ? START_UP_REPEATS : 1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark(("updates/" + std::to_string(UPDATING)).c_str(), BM_Updates)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  const Registration registered = registration();
  for (const auto& [n, startUp] : g_StartUps) {
    std::printf("start-up %d: %.1f us and %.2f KB per address\n", n, startUp.secondsPerAddress * 1e6,
                startUp.kilobytesPerAddress);
  }
  const auto registeredSize = g_StartUps.find(REGISTERED);
  if (registeredSize != g_StartUps.end() && registered.firstNs > 0) {
    const double startUpNs = registeredSize->second.secondsPerAddress * 1e9;
    const double ratio = startUpNs / registered.firstNs;
    std::printf("start-up / first registration repetition per address at %d: %.2f (goal at most 3: %s)\n",
                REGISTERED, ratio, ratio <= 3 ? "met" : "not met");
    if (registered.leastNs > 0) {
      std::printf("start-up / registration per address at %d: %.2f (no goal)\n", REGISTERED,
                  startUpNs / registered.leastNs);
    }
  } else {
    std::printf("start-up goal not measured\n");
  }
  for (int n : MEMORY_SIZES) {
    const auto measured = g_StartUps.find(n);
    if (measured == g_StartUps.end()) {
      std::printf("memory per address at %d: not measured\n", n);
      continue;
    }
    const double kb = measured->second.kilobytesPerAddress;
    std::printf("memory per address at %d: %.2f KB (goal at most %.0f KB: %s)\n", n, kb, MEMORY_GOAL_KB,
                kb <= MEMORY_GOAL_KB ? "met" : "not met");
  }
  if (g_Updates >= 0) {
    const long expected = static_cast<long>(UPDATING) * UPDATE_PERIODS * STAT_MS / UPDATE_PERIOD_MS;
    // The devices step together: the bounds of the periods can move one step of all of them.
    const bool withinAStep = std::labs(g_Updates - expected) <= UPDATING;
    std::printf(
        "updates at %d per second: %ld handed to their elements in %d ms, against %ld made by the devices "
        "(goal within one step of every device, %d: %s)\n",
        UPDATING, g_Updates, UPDATE_PERIODS * STAT_MS, expected, UPDATING, withinAStep ? "met" : "not met");
  }
  return 0;
}
