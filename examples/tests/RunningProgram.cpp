/*
 * Runs a program as a child process in a given working folder, with its standard output and error
 * joined into one pipe, and gathers that output while a test waits. readFor drains the
 * non-blocking pipe into text_ after a poll and notes the end of the output; output and awaitEnd
 * build on it. awaitEnd reaps the child without blocking, reading between tries, and keeps its
 * status, after which signal sends nothing and the destructor does not wait again.
 */
#include "RunningProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

RunningProgram::RunningProgram(const std::vector<std::string>& arguments, const std::string& workingFolder,
                               const std::vector<std::string>& environment) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  // Flushing before fork stops buffered output from being written twice, once by each process.
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // A program that aborts on a signal leaves no core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    // Exit code 126 means the folder change failed and 127 means execv failed.
    if (chdir(workingFolder.c_str()) != 0) _exit(126);
    for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(fds[1]);
  output_ = fds[0];
  // Non-blocking, so readFor's loop ends when the pipe is empty instead of waiting.
  fcntl(output_, F_SETFL, O_NONBLOCK);
}

RunningProgram::~RunningProgram() {
  signal(SIGKILL);
  int status = 0;
  if (!status_) waitpid(pid_, &status, 0);
  close(output_);
}

const std::string& RunningProgram::output() {
  readFor(0);
  return text_;
}

bool RunningProgram::readFor(int ms) {
  if (ended_) return false;
  pollfd polled{output_, POLLIN, 0};
  // A timeout or a poll error counts as still running, with nothing read.
  if (poll(&polled, 1, ms) <= 0) return true;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(output_, chunk, sizeof(chunk));
    if (got > 0) {
      text_.append(chunk, static_cast<size_t>(got));
      continue;
    }
    if (got == 0) ended_ = true;
    // A negative read means the pipe is empty for now; zero means every writer has closed it.
    return !ended_;
  }
}

void RunningProgram::signal(int sig) {
  if (!status_) kill(pid_, sig);
}

std::optional<int> RunningProgram::awaitEnd(int waitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  while (!status_) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    // Ended output: the program is closing; otherwise this also paces the look.
    if (!readFor(kStepMs)) usleep(kStepMs * 1000);
  }
  output();
  return status_;
}
