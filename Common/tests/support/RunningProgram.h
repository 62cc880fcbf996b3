// A program of the build run as a child process, as a user runs it: its own working
// folder, no core dumps, standard output and error read while it runs, standard input
// given whole and then closed. Every wait is bounded by real time; the destructor kills
// what still runs.
#ifndef COMMON_TESTS_SUPPORT_RUNNINGPROGRAM_H
#define COMMON_TESTS_SUPPORT_RUNNINGPROGRAM_H

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class RunningProgram {
 public:
  // `environment`: NAME=value entries added to this process's; `input`: its standard input.
  RunningProgram(const std::vector<std::string>& arguments, const std::string& workingFolder,
                 const std::vector<std::string>& environment = {}, const std::string& input = {});
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // What it printed so far.
  const std::string& output();
  // Until `done` holds for the output; false when `waitMs` passed or the program ended first.
  template <class Done>
  bool awaitOutput(Done done, int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!done(output())) {
      if (std::chrono::steady_clock::now() >= deadline || !readFor(kStepMs)) return done(output());
    }
    return true;
  }
  bool awaitText(const std::string& text, int waitMs) {
    return awaitOutput([&text](const std::string& out) { return out.find(text) != std::string::npos; },
                       waitMs);
  }

  pid_t pid() const { return pid_; }
  void signal(int sig);
  // The wait status once it has ended; none while it still runs after `waitMs`.
  std::optional<int> awaitEnd(int waitMs);

 private:
  static constexpr int kStepMs = 5;
  // Reads what comes within `ms`; false once the output has ended.
  bool readFor(int ms);

  pid_t pid_ = -1;
  std::optional<int> status_;  // once reaped
  int output_ = -1;
  bool ended_ = false;
  std::string text_;
};

#endif
