#include "RunningProgram.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

RunningProgram::RunningProgram(const std::vector<std::string>& arguments, const std::string& workingFolder,
                               const std::vector<std::string>& environment, const std::string& input) {
  // Everything the child needs is made before the fork: another thread may hold the
  // allocator's lock at that moment, and the child only calls what is safe then.
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const bool replaced =
        std::any_of(environment.begin(), environment.end(), [&text](const std::string& own) {
          return own.compare(0, own.find('=') + 1, text, 0, text.find('=') + 1) == 0;
        });
    if (!replaced) envp.push_back(*entry);
  }
  for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);
  // The input waits whole in its pipe before the program starts: no write blocks, and
  // none meets a program that has already ended.
  int in[2];
  if (pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  const bool written = write(in[1], input.data(), input.size()) == static_cast<ssize_t>(input.size());
  close(in[1]);
  if (!written) {
    close(in[0]);
    throw std::runtime_error("input larger than a pipe holds");
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::fflush(nullptr);
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Ends with the test process, also when that one ends without its destructors.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(125);
    // A program that aborts on a signal leaves no core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    dup2(in[0], STDIN_FILENO);
    dup2(fds[1], STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    if (chdir(workingFolder.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(fds[1]);
  output_ = fds[0];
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
  if (poll(&polled, 1, ms) <= 0) return true;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(output_, chunk, sizeof(chunk));
    if (got > 0) {
      text_.append(chunk, static_cast<size_t>(got));
      continue;
    }
    if (got == 0) ended_ = true;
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
