// Harnwick at the size of a large installation with values flowing, from the command line:
//   harnwick_flow [--minutes M] [10k-1s] [100k-1s] [1m-10s] [1m-1s]
// Without a case it runs 10k-1s, which takes a minute and little memory: the large cases take
// five minutes each and up to several GB. Each case generates a project (bench/harnwick-project),
// starts the program on it and lets values flow for M minutes (default: the case's) once every
// address is subscribed, then prints each goal and whether it is met. The devices of one address in about 1 000 (those whose number holds
// "000") are followed through the driver's own log (-f): their subscriptions, and each value the
// work procedure hands to an element with the device's time stamp, which gives the lag from a
// device's step to its element and any step skipped. The program's resident memory is read once
// a second; the work procedure's statistics give the receive queue's longest length.
// The 1 000 000-address cases set their subscription time against the same project's quiet
// start-up (devices that step once an hour), run first. Stopped by SIGTERM or SIGINT, it ends
// the program and removes the project as at a case's end, then ends by that signal.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "HarnwickRun.h"

namespace {

using harnwick_run::Child;
using harnwick_run::Clock;
using harnwick_run::Folder;
using harnwick_run::MEMORY_GOAL_KB;
using harnwick_run::Project;
using harnwick_run::projectOf;
using harnwick_run::QUIET_PERIOD_MS;

// The devices that -f "D*000" selects: those whose number holds these digits. Their
// subscription lines (0x4), value lines (0x10), and the work procedure's statistics (0x10000).
constexpr const char* SAMPLE_DIGITS = "000";
constexpr const char* FLOW_MASK = "-m 0x10014 -f D*000";
constexpr const char* QUIET_MASK = "-m 0x4 -f D*000";
constexpr int64_t LAG_GOAL_MS = 1000;
constexpr double FLAT_GOAL = 1.05;
// Values keep being handed on: no longer pause between two values of the followed devices.
constexpr int64_t PAUSE_GOAL_MS = 10000;

constexpr const char* WORK_PROC_LINE = "Calling workProc on Zavo propery ";
constexpr const char* VALUE_TAG = "__<v>__<";
constexpr const char* STAMP = ">  at ";
constexpr const char* QUEUE_MAX = "max numb of props in the queue: ";
constexpr const char* OVERFLOW_LINE = "theReceiver queue overflow";
constexpr const char* INRANGE_LINE = "theReceiver queue in-range";

struct Case {
  const char* name;
  int addresses;
  int periodMs;
  // The subscription time's bound against the quiet start-up; 0: none.
  double startUpFactor;
  // Values come faster than the work procedure hands them on: the queue's bound and the
  // program's going on are the goals, not each step.
  bool saturated;
  // How long values flow unless --minutes says.
  int minutes;
};

constexpr Case CASES[] = {
    {"10k-1s", 10000, 1000, 0.0, false, 1},
    {"100k-1s", 100000, 1000, 0.0, false, 5},
    {"1m-10s", 1000000, 10000, 1.5, false, 5},
    {"1m-1s", 1000000, 1000, 2.0, true, 5},
};
// The case run when none is named: one a user can try in a minute.
constexpr const Case& FIRST_TRY = CASES[0];

// The longest --minutes: a week.
constexpr int MOST_MINUTES = 7 * 24 * 60;

// A stop asked for by SIGTERM or SIGINT. The handler only keeps the signal and makes a pipe
// readable, both safe in a handler; the waits of a run see the pipe, and the run then ends as a
// case does at its end.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler sets it");
int stopPipe[2] = {-1, -1};

void onStopSignal(int number) {
  const int saved = errno;
  stopSignal = number;
  const char byte = 0;
  (void)!write(stopPipe[1], &byte, 1);
  errno = saved;
}

// Taken without SA_RESTART, so that a wait the signal cuts short ends at once.
void takeStopSignals() {
  if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) std::abort();
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

bool stopRequested() {
  return stopSignal != 0;
}

// Ends the process by the signal that asked for the stop, as its caller expects.
[[noreturn]] void endByStopSignal() {
  const int number = stopSignal;
  std::fflush(stdout);
  std::signal(number, SIG_DFL);
  std::raise(number);
  std::_Exit(128 + number);
}

// "YYYY.MM.DD HH:MM:SS.mmm" as milliseconds; both the log's and the devices' stamps are local
// time, so their differences hold.
std::optional<int64_t> stampMs(const char* text) {
  std::tm parts{};
  int millis = 0;
  if (std::sscanf(text, "%d.%d.%d %d:%d:%d.%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &parts.tm_hour,
                  &parts.tm_min, &parts.tm_sec, &millis) != 7)
    return std::nullopt;
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return int64_t{timegm(&parts)} * 1000 + millis;
}

// The devices the filter follows among `n`.
int followedDevices(int n) {
  int followed = 0;
  for (int i = 0; i < n; ++i) followed += std::to_string(i).find(SAMPLE_DIGITS) != std::string::npos;
  return followed;
}

int64_t msSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// What one run of the program showed.
struct Run {
  int64_t subscribedMs = -1;
  long peakKb = 0;
  // Per minute after the subscriptions: lags (ms) and the resident memory at its end.
  std::vector<std::vector<int64_t>> lags;
  std::vector<long> residentKb;
  long values = 0;
  long skipped = 0;
  long queueMax = 0;
  int overflows = 0;
  int inRanges = 0;
  int64_t longestPauseMs = 0;
};

// Reads the program's log: the subscriptions of the followed devices, then `minutes` of values.
class LogReader {
 public:
  LogReader(Child& child, int followed, int minutes)
      : child_(child), followed_(followed), minutes_(minutes) {}

  Run read() {
    start_ = Clock::now();
    int subscribed = 0;
    std::string line;
    while (subscribed < followed_) {
      if (!child_.nextLine(line, start_ + std::chrono::seconds(harnwick_run::BOUND_S))) return run_;
      if (harnwick_run::subscribedLine(line)) ++subscribed;
      take(line);
    }
    run_.subscribedMs = msSince(start_);
    flowStart_ = Clock::now();
    lastValue_ = flowStart_;
    for (int minute = 0; minute < minutes_; ++minute) {
      run_.lags.emplace_back();
      const Clock::time_point end = flowStart_ + std::chrono::minutes(minute + 1);
      while (Clock::now() < end) {
        if (stopRequested()) return run_;
        if (child_.nextLine(line, std::min(end, Clock::now() + std::chrono::seconds(1)))) take(line);
      }
      run_.residentKb.push_back(harnwick_run::residentKb(child_.pid()));
    }
    run_.longestPauseMs = std::max(run_.longestPauseMs, msSince(lastValue_));
    return run_;
  }

 private:
  void take(const std::string& line) {
    if (line.rfind("(", 0) == 0) {
      const size_t at = line.find(" at ");
      if (at != std::string::npos) loggedMs_ = stampMs(line.c_str() + at + 4);
      const size_t device = line.find(WORK_PROC_LINE);
      device_ =
          device != std::string::npos ? line.substr(device + std::strlen(WORK_PROC_LINE)) : std::string();
      if (line.find(OVERFLOW_LINE) != std::string::npos) ++run_.overflows;
      if (line.find(INRANGE_LINE) != std::string::npos) ++run_.inRanges;
      return;
    }
    const size_t queue = line.find(QUEUE_MAX);
    if (queue != std::string::npos) {
      run_.queueMax = std::max(run_.queueMax, std::atol(line.c_str() + queue + std::strlen(QUEUE_MAX)));
      return;
    }
    const size_t value = line.find(VALUE_TAG);
    const size_t stamp = line.find(STAMP);
    if (value == std::string::npos || stamp == std::string::npos || device_.empty() || !loggedMs_) return;
    const std::optional<int64_t> stepMs = stampMs(line.c_str() + stamp + std::strlen(STAMP));
    if (!stepMs) return;
    const long counter = std::atol(line.c_str() + value + std::strlen(VALUE_TAG));
    const auto [last, first] = counters_.emplace(device_, counter);
    if (first || run_.lags.empty()) {
      // A subscription's first value is the device's value then, not a step.
      last->second = counter;
      return;
    }
    if (counter > last->second + 1) run_.skipped += counter - last->second - 1;
    last->second = counter;
    ++run_.values;
    run_.lags.back().push_back(*loggedMs_ - *stepMs);
    run_.longestPauseMs = std::max(run_.longestPauseMs, msSince(lastValue_));
    lastValue_ = Clock::now();
  }

  Child& child_;
  const int followed_;
  const int minutes_;
  Run run_;
  Clock::time_point start_;
  Clock::time_point flowStart_;
  Clock::time_point lastValue_;
  std::optional<int64_t> loggedMs_;
  std::string device_;
  std::map<std::string, long> counters_;
};

// Runs the program on a generated project; a run without subscriptions when it failed.
Run runProgram(const Project& project, int minutes) {
  Folder folder;
  if (!harnwick_run::generate(folder, project, stopPipe[0])) {
    if (!stopRequested()) std::printf("  the project was not generated\n");
    return Run{};
  }
  std::unique_ptr<Child> child = harnwick_run::start(folder, project);
  if (!child) {
    std::printf("  the program did not start\n");
    return Run{};
  }
  child->wakeOn(stopPipe[0]);
  Run run = LogReader(*child, followedDevices(project.addresses), minutes).read();
  run.peakKb = child->stop();
  return run;
}

const char* verdict(bool met) {
  return met ? "met" : "not met";
}

int64_t percentile99(std::vector<int64_t> lags) {
  if (lags.empty()) return -1;
  const size_t at = lags.size() * 99 / 100;
  std::nth_element(lags.begin(), lags.begin() + static_cast<std::ptrdiff_t>(at), lags.end());
  return lags[at];
}

// Memory over the last three minutes (or all but the first), against the goal.
void printFlat(const Run& run) {
  const size_t minutes = run.residentKb.size();
  if (minutes < 2) {
    std::printf("  memory flat: not measured (too few minutes: --minutes 2 or more)\n");
    return;
  }
  const size_t from = minutes > 4 ? minutes - 4 : 0;
  const long before = run.residentKb[from];
  const long after =
      *std::max_element(run.residentKb.begin() + static_cast<std::ptrdiff_t>(from) + 1, run.residentKb.end());
  const double growth = before > 0 ? static_cast<double>(after) / before : 0.0;
  std::printf(
      "  resident memory after minute %zu: %ld KB, at most %ld KB later: %+.1f %% (goal at most +5 %%: %s)\n",
      from + 1, before, after, (growth - 1) * 100, verdict(growth > 0 && growth <= FLAT_GOAL));
}

void printCase(const Case& flow, const Run& run, int64_t quietMs) {
  std::printf("%s: %d addresses stepping every %d ms\n", flow.name, flow.addresses, flow.periodMs);
  if (run.subscribedMs < 0) {
    std::printf("  not every followed device was subscribed within %d s: no goal measured\n",
                harnwick_run::BOUND_S);
    return;
  }
  std::printf("  subscribed after %.1f s", run.subscribedMs / 1000.0);
  if (flow.startUpFactor > 0 && quietMs > 0) {
    const double factor = static_cast<double>(run.subscribedMs) / quietMs;
    std::printf(", %.2f times the quiet start-up of %.1f s (goal at most %.1f: %s)\n", factor,
                quietMs / 1000.0, flow.startUpFactor, verdict(factor <= flow.startUpFactor));
  } else {
    std::printf("\n");
  }
  std::printf("  followed values handed on: %ld; steps skipped: %ld", run.values, run.skipped);
  if (flow.saturated) {
    std::printf(" (no goal: the devices step faster than the driver hands on)\n");
  } else {
    std::printf(" (goal none skipped: %s)\n", verdict(run.values > 0 && run.skipped == 0));
  }
  bool lagMet = !run.lags.empty();
  std::printf("  lag from step to element, 99th percentile per minute (ms):");
  for (const std::vector<int64_t>& minute : run.lags) {
    const int64_t p99 = percentile99(minute);
    std::printf(" %lld", static_cast<long long>(p99));
    lagMet = lagMet && p99 >= 0 && p99 <= LAG_GOAL_MS;
  }
  if (flow.saturated) {
    std::printf(" (no goal)\n");
  } else {
    std::printf(" (goal at most %lld in every minute: %s)\n", static_cast<long long>(LAG_GOAL_MS),
                verdict(lagMet));
  }
  printFlat(run);
  const double peakPerAddress = static_cast<double>(run.peakKb) / flow.addresses;
  std::printf("  peak memory: %.2f KB per address", peakPerAddress);
  if (flow.saturated) {
    std::printf(" (no goal: values wait up to the queue's bound; bounded is the goal above)\n");
  } else if (flow.addresses >= 1000000) {
    std::printf(" (goal at most %.0f KB: %s)\n", MEMORY_GOAL_KB, verdict(peakPerAddress <= MEMORY_GOAL_KB));
  } else {
    std::printf("\n");
  }
  // cfgMaxRecvSz (four per address, as generated) and one per connection with none waiting.
  const long queueBound = 5L * flow.addresses;
  std::printf(
      "  receive queue at most %ld properties (bound: cfgMaxRecvSz and one per connection, %ld: %s)\n",
      run.queueMax, queueBound, verdict(run.queueMax <= queueBound));
  std::printf(
      "  queue overflow logged %d times, back in range %d times (zavo_QueueOverflow follows them; "
      "not read from outside)\n",
      run.overflows, run.inRanges);
  std::printf("  longest pause between followed values: %.1f s (goal at most %.0f s: %s)\n",
              run.longestPauseMs / 1000.0, PAUSE_GOAL_MS / 1000.0,
              verdict(run.longestPauseMs <= PAUSE_GOAL_MS));
}

// The number of minutes in `text`, all of it digits; nothing when it is not one from 1 to
// MOST_MINUTES.
std::optional<int> minutesOf(const char* text) {
  const char* const last = text + std::strlen(text);
  int minutes = 0;
  const std::from_chars_result read = std::from_chars(text, last, minutes);
  if (read.ec != std::errc() || read.ptr != last || minutes < 1 || minutes > MOST_MINUTES)
    return std::nullopt;
  return minutes;
}

int usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--minutes M] [10k-1s] [100k-1s] [1m-10s] [1m-1s]\n"
               "  without a case: 10k-1s, one minute; the others take five minutes each and up to\n"
               "  several GB\n",
               program);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int minutes = 0;
  std::vector<const Case*> chosen;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--minutes" && i + 1 < argc) {
      const char* text = argv[++i];
      const std::optional<int> read = minutesOf(text);
      if (!read) {
        std::fprintf(stderr, "%s: --minutes '%s': not a whole number of minutes from 1 to %d\n", argv[0], text,
                     MOST_MINUTES);
        return usage(argv[0]);
      }
      minutes = *read;
      continue;
    }
    const auto found =
        std::find_if(std::begin(CASES), std::end(CASES), [&](const Case& c) { return arg == c.name; });
    if (found == std::end(CASES)) return usage(argv[0]);
    chosen.push_back(found);
  }
  if (chosen.empty()) chosen.push_back(&FIRST_TRY);
  takeStopSignals();
  std::map<int, int64_t> quietMs;
  for (const Case* flow : chosen) {
    if (flow->startUpFactor > 0 && quietMs.count(flow->addresses) == 0) {
      std::printf("quiet start-up of %d addresses ...\n", flow->addresses);
      std::fflush(stdout);
      quietMs[flow->addresses] =
          runProgram(projectOf(flow->addresses, QUIET_PERIOD_MS, QUIET_MASK), 0).subscribedMs;
      if (stopRequested()) endByStopSignal();
    }
    const int flowMinutes = minutes > 0 ? minutes : flow->minutes;
    std::printf("running %s for %d minute%s once subscribed ...\n", flow->name, flowMinutes,
                flowMinutes == 1 ? "" : "s");
    std::fflush(stdout);
    const Run run = runProgram(projectOf(flow->addresses, flow->periodMs, FLOW_MASK), flowMinutes);
    if (stopRequested()) endByStopSignal();
    const auto quiet = quietMs.find(flow->addresses);
    printCase(*flow, run, quiet != quietMs.end() ? quiet->second : 0);
    std::fflush(stdout);
  }
  return 0;
}
