// The server library's costs that grow with Selvane's installation, on its stand-in, at
// 1 000, 10 000 and 100 000 properties all in one device: the library's part of the start-up
// (adding each property and attaching its data access), processor time per property; a read
// of the first and of the last property by a client; and 1 000 line clients at once, each
// asking one read before it reads anything. Goals: at 100 000 the start-up per property at
// most twice that at 1 000, the read of the last property at most twice that of the first;
// every one of the 1 000 line clients served.
#include <arpa/inet.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "OpenFileLimit.h"
#include "RatioReporter.h"
#include "ServerLibrary.h"
#include "SizeTable.h"
#include "ZavoServerClient.h"
#include "ZavoServerControls.h"
#include "apmDataAccess.h"
#include "qelServer.h"
#include "zavolibs.h"

namespace {

constexpr int SIZES[] = {1000, 10000, 100000};
constexpr size_t SIZE_COUNT = std::size(SIZES);
constexpr int LARGEST = SIZES[SIZE_COUNT - 1];
constexpr const char* DEVICE = "Plant";
constexpr size_t LINE_CLIENTS = 1000;
constexpr int LINE_WAIT_MS = 30000;
// Each cost is the least of a few repetitions, which other load on the machine disturbs least.
constexpr int REPETITIONS = 5;

// Serves every read with one value.
class ValueAccess : public apmDataAccess {
 public:
  using apmDataAccess::apmDataAccess;
  void get(kivData* out, const kivData*) override { out->insert("value", int32_t{7}); }
};

std::string propertyName(int i) {
  return "p" + std::to_string(i);
}

int64_t threadCpuNanos() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// The property names of the largest size, made once.
const std::vector<std::string>& names() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> made;
    for (int i = 0; i < LARGEST; ++i) made.push_back(propertyName(i));
    return made;
  }();
  return all;
}

// The library's file: the line listener on any free port.
const std::string& serverFile() {
  static const std::string file =
      (std::filesystem::temp_directory_path() / ("selvane_scale_bench." + std::to_string(getpid()) + ".cfg"))
          .string();
  return file;
}

// A fresh library whose server has one device. The memory of the last is given back first,
// as a program starts on memory new to it rather than on what another start left behind.
void freshLibrary() {
  ZavoServerControls::reset();
  malloc_trim(0);
  std::ofstream(serverFile()) << "port = 0\n";
  g_sConfigFile = serverFile().c_str();
  zavolibsInit(0, nullptr);
  theServer.load()->add(DEVICE);
}

// The library's part of a start-up: `n` properties added to the device, each with its access.
void addProperties(int n) {
  qelDev* device = theServer.load()->dev(0);
  for (int i = 0; i < n; ++i) {
    qelProp* prop = device->prop(device->add(names()[static_cast<size_t>(i)].c_str()));
    prop->direction(3);
    zavolibsAttachDda2Prop(new ValueAccess(prop));
  }
}

// The library started with `n` properties; made again only when the size changes.
void startedWith(int n) {
  static int current = -1;
  if (current == n) return;
  freshLibrary();
  addProperties(n);
  zavolibsStart();
  current = n;
}

void BM_StartUp(benchmark::State& state, int n) {
  for (auto _ : state) {
    freshLibrary();
    const int64_t start = threadCpuNanos();
    addProperties(n);
    state.SetIterationTime(static_cast<double>(threadCpuNanos() - start) / 1e9);
  }
  // The next read starts from a library of its own.
  ZavoServerControls::reset();
}

void readProperty(benchmark::State& state, int n, int index) {
  startedWith(n);
  const std::string& name = names()[static_cast<size_t>(index < 0 ? n - 1 : index)];
  for (auto _ : state) {
    if (!ZavoServerClient::read(DEVICE, name.c_str()).ok) {
      state.SkipWithError("the read failed");
      break;
    }
  }
}

void BM_ReadFirst(benchmark::State& state, int n) {
  readProperty(state, n, 0);
}

void BM_ReadLast(benchmark::State& state, int n) {
  readProperty(state, n, -1);
}

// A blocking line client that has sent one read; -1 when it could not connect.
int askingClient(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  static const char ask[] = "get Plant p0\n";
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      send(fd, ask, sizeof(ask) - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(ask) - 1)) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// The number of clients whose first line is an "ok" reply, waiting at most LINE_WAIT_MS.
size_t servedClients(const std::vector<int>& fds) {
  std::vector<std::string> lines(fds.size());
  std::vector<bool> done(fds.size(), false);
  size_t open = fds.size();
  for (int waited = 0; open > 0 && waited < LINE_WAIT_MS; waited += 100) {
    std::vector<pollfd> polled;
    std::vector<size_t> which;
    for (size_t i = 0; i < fds.size(); ++i) {
      if (done[i]) continue;
      polled.push_back({fds[i], POLLIN, 0});
      which.push_back(i);
    }
    if (poll(polled.data(), polled.size(), 100) <= 0) continue;
    for (size_t p = 0; p < polled.size(); ++p) {
      if (polled[p].revents == 0) continue;
      const size_t i = which[p];
      char bytes[256];
      const ssize_t got = recv(fds[i], bytes, sizeof(bytes), 0);
      if (got > 0) lines[i].append(bytes, static_cast<size_t>(got));
      if (got <= 0 || lines[i].find('\n') != std::string::npos) {
        done[i] = true;
        --open;
      }
    }
  }
  size_t served = 0;
  for (const std::string& line : lines) served += line.rfind("ok ", 0) == 0 ? 1 : 0;
  return served;
}

// Clients served in the last run; SIZE_MAX when none ran.
size_t g_LineServed = SIZE_MAX;

void BM_LineClientsAtOnce(benchmark::State& state) {
  // Both ends of every client are in this process.
  constexpr rlim_t files = 2 * LINE_CLIENTS + 512;
  if (raiseOpenFileLimit(files) < files) {
    state.SkipWithError("the process may not open enough files");
    return;
  }
  startedWith(1);
  const uint16_t port = ServerLibrary::instance().listeningPort();
  for (auto _ : state) {
    std::vector<int> fds;
    for (size_t i = 0; i < LINE_CLIENTS; ++i) {
      const int fd = askingClient(port);
      if (fd >= 0) fds.push_back(fd);
    }
    g_LineServed = servedClients(fds);
    for (const int fd : fds) close(fd);
  }
  state.counters["served"] = static_cast<double>(g_LineServed);
}

std::string runName(const char* what, int n) {
  return std::string(what) + "/" + std::to_string(n);
}

// The least time per iteration, in ns, of a benchmark's repetitions.
double leastNanos(const RatioReporter& reporter, const char* what, int n) {
  return reporter.nanos(runName(what, n) + "_" + LEAST);
}

void printGoal(const char* what, double ratio) {
  if (ratio > 0) {
    std::printf("%s: %.2f (goal at most 2: %s)\n", what, ratio, ratio <= 2 ? "met" : "not met");
  } else {
    std::printf("%s: not measured\n", what);
  }
}

double ratioOf(double numerator, double denominator) {
  return numerator > 0 && denominator > 0 ? numerator / denominator : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int n : SIZES) {
    // Fewer iterations at the larger sizes keep the run short.
    benchmark::RegisterBenchmark(runName("start_up", n).c_str(), BM_StartUp, n)
        ->Iterations(n >= LARGEST ? 1
                     : n >= 10000 ? 5
                                  : 50)
        ->Repetitions(REPETITIONS)
        ->ComputeStatistics(LEAST, leastOf)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  for (int n : SIZES) {
    for (const auto& [what, read] :
         {std::make_pair("read_first", BM_ReadFirst), std::make_pair("read_last", BM_ReadLast)}) {
      benchmark::RegisterBenchmark(runName(what, n).c_str(), read, n)
          ->Repetitions(REPETITIONS)
          ->ComputeStatistics(LEAST, leastOf)
          ->Unit(benchmark::kMicrosecond);
    }
  }
  benchmark::RegisterBenchmark("line_clients_at_once", BM_LineClientsAtOnce)
      ->Iterations(1)
      ->UseRealTime()
      ->Unit(benchmark::kMillisecond);
  RatioReporter reporter;
  if (!runBenchmarks(argc, argv, reporter)) return 1;
  ZavoServerControls::reset();
  std::remove(serverFile().c_str());

  const auto startUp = printCostPerSize("start-up", "property", SIZES,
                                        [&](int n) { return leastNanos(reporter, "start_up", n) / n; });
  std::printf("\n");
  printGoal("start-up per property, 100 000 over 1 000", ratioOf(startUp[SIZE_COUNT - 1], startUp[0]));
  printGoal("read of the last property over the first, at 100 000",
            ratioOf(leastNanos(reporter, "read_last", LARGEST), leastNanos(reporter, "read_first", LARGEST)));
  printGoal("read of the last property, 100 000 over 1 000",
            ratioOf(leastNanos(reporter, "read_last", LARGEST), leastNanos(reporter, "read_last", SIZES[0])));
  if (g_LineServed != SIZE_MAX) {
    std::printf("line clients at once: %zu of %zu served (goal all: %s)\n", g_LineServed, LINE_CLIENTS,
                g_LineServed == LINE_CLIENTS ? "met" : "not met");
  } else {
    std::printf("line clients at once: not measured\n");
  }
  return 0;
}
