#ifndef ZAVO_BENCH_HARNWICKRUN_H
#define ZAVO_BENCH_HARNWICKRUN_H

// Harnwick run as a large installation runs it: from the command line, on a project that
// bench/harnwick-project generates in a folder of the run's own, its log read line by line.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace harnwick_run {

using Clock = std::chrono::steady_clock;

// The bound of any one wait on the program.
constexpr int BOUND_S = 600;
// Devices that step once an hour: a start-up without values flowing.
constexpr int QUIET_PERIOD_MS = 3600000;
// The period of the work procedure's statistics in generated projects.
constexpr int STAT_MS = 5000;
// A log read in batches: the pause between two reads, and the pipe's size, so that the
// program does not wait for room between two reads even on a loaded machine.
constexpr int READ_PAUSE_MS = 1;
constexpr int PIPE_BYTES = 1 << 20;
// How often a wait for a program's end looks whether it is still wanted.
constexpr int WAIT_PAUSE_MS = 100;
// Memory per address of a large installation, at most.
constexpr double MEMORY_GOAL_KB = 5.0;

// A folder of the run's own, removed with the object.
class Folder {
 public:
  Folder() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/harnwick_run_XXXXXX";
    if (mkdtemp(path_.data()) == nullptr) std::abort();
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  const std::string& path() const { return path_; }

  // Runs a program to its end, in a process group of its own; its exit code, -1 when it did not
  // end normally. Once `wakeFd` is readable the group is ended (SIGTERM) and waited for, so
  // that nothing of it writes on.
  static int run(std::vector<std::string> args, int wakeFd = -1) {
    pid_t pid = 0;
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return -1;
    pollfd wake{wakeFd, POLLIN, 0};
    for (;;) {
      int status = 0;
      const pid_t ended = waitpid(pid, &status, WNOHANG);
      if (ended == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      if (ended < 0) return -1;
      if (poll(&wake, 1, WAIT_PAUSE_MS) > 0) {
        kill(-pid, SIGTERM);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return -1;
      }
    }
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
  pid_t pid() const { return pid_; }

  // From now on `nextLine` also ends, false, once `fd` is readable.
  void wakeOn(int fd) { wakeFd_ = fd; }

  // From now on the output is read in batches, a pause of `pauseMs` whenever none is there: the
  // program then finds no reader waiting, and its lines wake no one, as in a log file.
  void readInBatches(int pauseMs) {
    pauseMs_ = pauseMs;
    fcntl(fd_, F_SETPIPE_SZ, PIPE_BYTES);
  }

  // The next line; false at the end of the output or at `deadline`.
  bool nextLine(std::string& line, Clock::time_point deadline) {
    for (;;) {
      const size_t end = buffer_.find('\n', scanned_);
      if (end != std::string::npos) {
        line.assign(buffer_, taken_, end - taken_);
        taken_ = end + 1;
        scanned_ = taken_;
        return true;
      }
      // What was taken leaves the buffer at once, not line by line.
      buffer_.erase(0, taken_);
      taken_ = 0;
      scanned_ = buffer_.size();
      pollfd ready[] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      if (pauseMs_ > 0 && poll(ready, 1, 0) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0 || poll(ready, 2, static_cast<int>(left)) <= 0 || ready[1].revents != 0) return false;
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
    wakeFd_ = -1;
    // Drains what it still writes, so that it never waits on a full pipe.
    std::string line;
    while (nextLine(line, Clock::now() + std::chrono::seconds(BOUND_S))) {
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid_, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return usage.ru_maxrss;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  int pauseMs_ = 0;
  int wakeFd_ = -1;
  std::string buffer_;
  // Where the lines not yet taken begin, and how far no line end was found.
  size_t taken_ = 0;
  size_t scanned_ = 0;
};

// What bench/harnwick-project makes of a project.
struct Project {
  int addresses = 0;
  int periodMs = 1000;
  const char* driverDp = "HarnwickBig";
  std::string args = "-m 0";
  int statMs = 0;
};

// A project of `n` addresses stepping every `periodMs`, the driver started with `args`.
inline Project projectOf(int n, int periodMs, const std::string& args) {
  Project project;
  project.addresses = n;
  project.periodMs = periodMs;
  project.args = args;
  project.statMs = STAT_MS;
  return project;
}

// The project generated in `folder`; false when the generator failed or `wakeFd` became
// readable first.
inline bool generate(const Folder& folder, const Project& project, int wakeFd = -1) {
  std::vector<std::string> command{"bash",     HARNWICK_PROJECT_SCRIPT, "--period", std::to_string(project.periodMs),
                                   "--db",     project.driverDp,        "--args",   project.args};
  if (project.statMs > 0) {
    command.push_back("--stat-ms");
    command.push_back(std::to_string(project.statMs));
  }
  command.push_back(std::to_string(project.addresses));
  command.push_back(folder.path());
  return Folder::run(std::move(command), wakeFd) == 0;
}

// The program started on the project in `folder` as the command line starts it; null when it
// could not be started.
inline std::unique_ptr<Child> start(const Folder& folder, const Project& project) {
  auto child = std::make_unique<Child>(
      std::vector<std::string>{HARNWICK_PROGRAM, "-path", folder.path(), "-db", project.driverDp});
  return child->started() ? std::move(child) : nullptr;
}

// Whether `line` logs a subscription that succeeded.
inline bool subscribedLine(const std::string& line) {
  static const std::string KEY = "kivSubscribe: ";
  static const std::string OK = " - ok";
  return line.size() > OK.size() && line.compare(line.size() - OK.size(), OK.size(), OK) == 0 &&
         line.find(KEY) != std::string::npos;
}

// The processor time the process has used until now, all its threads, in seconds (to the
// system's clock tick); 0 when it cannot be read.
inline double processorSeconds(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/stat";
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r"), std::fclose);
  char text[1024];
  const size_t got = file ? std::fread(text, 1, sizeof(text) - 1, file.get()) : 0;
  text[got] = '\0';
  // The name in parentheses may hold anything; the fields after it are numbers, the user and the
  // system time the 12th and the 13th.
  const char* after = std::strrchr(text, ')');
  unsigned long user = 0;
  unsigned long system = 0;
  if (after == nullptr ||
      std::sscanf(after + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system) != 2) {
    return 0;
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The process's resident memory now, in kilobytes; 0 when it cannot be read.
inline long residentKb(pid_t pid) {
  const std::string path = "/proc/" + std::to_string(pid) + "/statm";
  const std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "r"), std::fclose);
  long pages = 0;
  long resident = 0;
  if (!file || std::fscanf(file.get(), "%ld %ld", &pages, &resident) != 2) return 0;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

}  // namespace harnwick_run

#endif
