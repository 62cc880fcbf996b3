// Harnwick as a large installation runs it: the program itself, started from the command
// line on generated projects (bench/harnwick-project) of 1 000, 10 000 and 100 000 addresses.
// Per address: the time from the program's start (its project generated before) until every
// address is subscribed (the program logs each subscription) and the peak memory of the process,
// the least of three start-ups. Beside it, in the same run,
// bench_harnwick_scale's registration cost per address. Goal: the start-up per address at
// 100 000 at most 3 times the registration cost; aim: at most 4 KB of memory per address.
// Then 10 000 devices changing once a second: every update reaches its element, as the
// driver's work procedure statistics count them.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int SIZES[] = {1000, 10000, 100000};
constexpr int LARGEST = SIZES[std::size(SIZES) - 1];
// Devices that change once a second: this many updates per second.
constexpr int UPDATING = 10000;
constexpr int UPDATE_PERIOD_MS = 1000;
constexpr int STAT_MS = 5000;
constexpr int UPDATE_PERIODS = 4;
// Devices of the start-up runs step once an hour: start-up only.
constexpr int QUIET_PERIOD_MS = 3600000;
constexpr int BOUND_S = 300;
// Start-ups at each size; the least counts, which other load on the machine disturbs least.
constexpr int START_UP_REPEATS = 3;
constexpr const char* DRIVER_DP = "HarnwickBig";
constexpr const char* SUBSCRIBED = "kivSubscribe: ";
constexpr const char* PROPERTIES = "numb of properties: ";

using Clock = std::chrono::steady_clock;

// A folder of the run's own, removed with the object.
class Folder {
 public:
  Folder() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/harnwick_startup_XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) std::abort();
  }
  ~Folder() { run({"rm", "-rf", path_}); }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& path() const { return path_; }

  // Runs a program to its end; its exit code, -1 when it did not end normally.
  static int run(std::vector<std::string> args) {
    pid_t pid = 0;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

 private:
  std::string path_;
};

// A child program whose standard output is read line by line.
class Child {
 public:
  explicit Child(std::vector<std::string> args) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    fd_ = pipeFds[0];
  }
  ~Child() {
    stop();
    close(fd_);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return pid_ > 0; }

  // The next line; false at the end of the output or at `deadline`.
  bool nextLine(std::string& line, Clock::time_point deadline) {
    for (;;) {
      const size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        return true;
      }
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd ready{fd_, POLLIN, 0};
      if (left <= 0 || poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
      char chunk[65536];
      const ssize_t got = read(fd_, chunk, sizeof(chunk));
      if (got <= 0) return false;
      buffer_.append(chunk, static_cast<size_t>(got));
    }
  }

  // Stops the program and waits for it; its peak resident memory in kilobytes.
  long stop() {
    if (pid_ <= 0) return 0;
    kill(pid_, SIGTERM);
    // Drains what it still writes, so that it never waits on a full pipe.
    std::string line;
    while (nextLine(line, Clock::now() + std::chrono::seconds(BOUND_S))) {
    }
    int status = 0;
    rusage usage{};
    wait4(pid_, &status, 0, &usage);
    pid_ = -1;
    return usage.ru_maxrss;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string buffer_;
};

// A generated project of `n` addresses in `folder`; false when the generator failed.
bool generateProject(const Folder& folder, int n, int periodMs, const char* mask) {
  return Folder::run({"bash", HARNWICK_PROJECT_SCRIPT, "--period", std::to_string(periodMs), "--db", DRIVER_DP,
                      "--args", std::string("-m ") + mask, "--stat-ms", std::to_string(STAT_MS), std::to_string(n),
                      folder.path()}) == 0;
}

// The program started on the project in `folder` as the command line starts it.
std::unique_ptr<Child> startProgram(const Folder& folder) {
  auto child = std::make_unique<Child>(
      std::vector<std::string>{HARNWICK_PROGRAM, "-path", folder.path(), "-db", DRIVER_DP});
  return child->started() ? std::move(child) : nullptr;
}

// Reads the program's log until `n` subscriptions succeeded; false when it ended first.
bool awaitSubscribed(Child& child, int n) {
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(BOUND_S);
  std::string line;
  for (int subscribed = 0; subscribed < n;) {
    if (!child.nextLine(line, deadline)) return false;
    if (line.find(SUBSCRIBED) != std::string::npos && line.size() > 5 &&
        line.compare(line.size() - 5, 5, " - ok") == 0)
      ++subscribed;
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
    if (!generateProject(folder, n, QUIET_PERIOD_MS, "0x4")) {
      state.SkipWithError("the project was not generated");
      return;
    }
    const Clock::time_point start = Clock::now();
    std::unique_ptr<Child> child = startProgram(folder);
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
    std::unique_ptr<Child> child;
    if (generateProject(folder, UPDATING, UPDATE_PERIOD_MS, "0x10004")) child = startProgram(folder);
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
  const std::string key = " " + std::to_string(LARGEST) + ": ";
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
        ->Repetitions(START_UP_REPEATS)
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
  const auto largest = g_StartUps.find(LARGEST);
  if (largest != g_StartUps.end() && registered.leastNs > 0) {
    const double startUpNs = largest->second.secondsPerAddress * 1e9;
    const double ratio = startUpNs / registered.leastNs;
    std::printf("start-up / registration per address at %d: %.2f (goal at most 3: %s)\n", LARGEST, ratio,
                ratio <= 3 ? "met" : "not met");
    // The program registers on memory new to it, as the first repetition does.
    if (registered.firstNs > 0) {
      std::printf("start-up / first registration repetition per address at %d: %.2f (no goal)\n", LARGEST,
                  startUpNs / registered.firstNs);
    }
    std::printf("memory per address at %d: %.2f KB (aim at most 4 KB: %s)\n", LARGEST,
                largest->second.kilobytesPerAddress,
                largest->second.kilobytesPerAddress <= 4 ? "met" : "not met");
  } else {
    std::printf("start-up goal not measured\n");
  }
  if (g_Updates >= 0) {
    const long expected = static_cast<long>(UPDATING) * UPDATE_PERIODS * STAT_MS / UPDATE_PERIOD_MS;
    // The devices step together: the bounds of the periods can move one step of all of them.
    const bool all = std::labs(g_Updates - expected) <= UPDATING;
    std::printf("updates at %d per second: %ld of %ld in %d ms reached their elements (goal all: %s)\n",
                UPDATING, g_Updates, expected, UPDATE_PERIODS * STAT_MS, all ? "met" : "not met");
  }
  return 0;
}
