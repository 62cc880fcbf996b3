#ifndef HARNWICK_TESTS_CHILDPROCESS_H
#define HARNWICK_TESTS_CHILDPROCESS_H

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

// What a child process printed (standard output and error together) and how it ended.
struct ChildResult {
  std::string output;
  int status = 0;

  bool exitedWith(int code) const { return WIFEXITED(status) && WEXITSTATUS(status) == code; }
  bool killedBy(int sig) const { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }
  // The position of `text` in the output at or after `from`; npos when absent.
  size_t find(const std::string& text, size_t from = 0) const { return output.find(text, from); }
  bool has(const std::string& text) const { return find(text) != std::string::npos; }
};

// Runs `body` in a child process, so that it starts from this process's
// process-wide objects as they are and changes none of ours. The child ends
// with 0 when `body` returns.
inline ChildResult runChild(const std::function<void()>& body) {
  std::fflush(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) std::abort();
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeFds[0]);
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[1]);
    body();
    std::fflush(nullptr);
    _exit(0);
  }
  close(pipeFds[1]);
  ChildResult result;
  char chunk[4096];
  ssize_t n = 0;
  while ((n = read(pipeFds[0], chunk, sizeof(chunk))) > 0) result.output.append(chunk, static_cast<size_t>(n));
  close(pipeFds[0]);
  waitpid(pid, &result.status, 0);
  return result;
}

#endif
