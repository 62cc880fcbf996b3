// POSIX signals raised in a child process at the manager's signal entry.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "Manager.hxx"

namespace {

// How a child process ends that routes `sig` to the signal entry and raises it
// while no manager object exists.
int raisedWithoutManager(int sig) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    // An entry that keeps coming back is ended by the alarm instead.
    alarm(10);
    std::signal(sig, Manager::sigHdl);
    std::raise(sig);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// A fault signal ignored by an entry that returns repeats the fault without end.
TEST(ManagerSignalEntry, WithoutAManagerInterruptTerminateAndFaultsStillEndTheProcess) {
  for (int sig : {SIGINT, SIGTERM, SIGABRT, SIGILL, SIGFPE, SIGSEGV, SIGBUS}) {
    const int status = raisedWithoutManager(sig);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig << ", status " << status;
  }
  const int status = raisedWithoutManager(SIGUSR1);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "other signals are ignored, status " << status;
}

}  // namespace
