// Harnwick's costs that grow with the installation: registering, removing and
// editing addresses, arrivals in overflow and draining the driver's queues at
// 1 000, 100 000 and 1 000 000 addresses, on the framework and client library stand-ins.
// Prints the cost per address at each size. Goal: at 1 000 000 at most twice
// the cost at 1 000, where the records stay in a core's caches, plus a read
// from memory for each line of its records (a queued record: one; an
// address's records: 80), each such read measured in the same run as a read
// that waits for the one before through memory beyond every cache. The growth
// between sizes is printed without a goal: it measures the machine's caches
// as much as the code (a last level of a few tens of megabytes kept 100 000
// queued records and not 1 000 000).
// The cost is the measuring thread's processor time, the least of a few
// repetitions, which other load on the machine disturbs least (one where an
// operation makes its million addresses anew, tens of seconds). Also prints
// the subscriber's turn at 10 000 failing connections while none is due, as a
// share of a core; aim: under 1 %.
#include <benchmark/benchmark.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "IdleApm.h"
#include "ManClock.h"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "RatioReporter.h"
#include "SizeTable.h"
#include "ZavoSim.h"
#include "qelConn.h"
#include "qelConnIndex.h"
#include "qelDev.h"
#include "qelDrvRsrce.h"
#include "qelHWMapper.h"
#include "qelHWService.h"
#include "qelSubscriber.h"

namespace {

constexpr int SIZES[] = {1000, 100000, 1000000};
constexpr size_t SIZE_COUNT = std::size(SIZES);
// The goals' size.
constexpr int LARGEST = SIZES[SIZE_COUNT - 1];
// Sizes whose first registration is printed (bench_harnwick_startup reads 100 000's).
constexpr int FIRST_REGISTRATION_FROM = 100000;
constexpr int64_t START_MS = 1329945808045;
// Transformation types of an Int element: asynchronous and synchronous.
constexpr int32_t ASYNC_INT = 1003;
constexpr int32_t SYNC_INT = 2003;

// The devices the library knows, and devices it does not know.
std::string deviceName(int i) {
  return "DEV" + std::to_string(i);
}

std::string unknownDeviceName(int i) {
  return "UNKNOWN" + std::to_string(i);
}

std::string elementName(int i) {
  return "Scale.e" + std::to_string(i);
}

// Devices the library knows now, the first of deviceName's.
int g_KnownDevices = 0;

// The library knows a device with one property for each of the first `n`
// addresses, as an installation of `n` addresses has them.
void knowDevices(int n) {
  for (; g_KnownDevices < n; ++g_KnownDevices)
    ZavoSim::addProperty(deviceName(g_KnownDevices).c_str(), "P", 3600000);
}

// The elements of the largest size, made once.
void prepareOnce() {
  PlatformClock::useVirtual(START_MS);
  ManClock::bind(&PlatformClock::nowMs);
  theRsrc.m_cfgDefaultTCM = "default";
  theRsrc.setArgs("-m 0");
  theRsrc.m_cfgMaxRecvSz = 2 * LARGEST;
  for (int i = 0; i < LARGEST; ++i) Platform::store().addElement(elementName(i).c_str(), DPELEMENT_INT);
}

// The first updates of the subscriptions wait in the library, whose thread
// does not run here; a new library drops them at once, where closing each
// handle would look through all of them. It knows the devices again as the
// next addresses are made: knowing a million each time made the runs at the
// small sizes take minutes.
void renewLibrary() {
  ZavoSim::reset();
  g_KnownDevices = 0;
}

// The driver's indexes follow their emptied lists at once, as they would at
// their next look-up: their entries go with the addresses, so the next
// registration neither drops them (at 100 000, 2 to 3 us per address) nor
// finds its records placed between them.
void emptyIndexes() {
  const std::unique_ptr<qelConn> none = idleConnection("", "");
  qelConnIndex::find(*none);
  qelConnIndex::findText("");
  // A device looked up by name is added when missing.
  qelConnIndex::device("");
  theDev.rm();
}

// `n` addresses, each its own connection on its own device (named by
// `device`), through the driver's mapper; the connections and devices go with
// the object.
class Addresses {
 public:
  Addresses(int n, int32_t transformation, std::string (*device)(int) = deviceName) {
    if (device == deviceName) knowDevices(n);
    ids_.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      DpIdentifier id;
      Platform::store().getId(elementName(i).c_str(), id);
      ids_.push_back(id);
      const std::string address = device(i) + "$P$v";
      configs_.push_back(std::make_unique<PeriphAddr>(CharString(address.c_str()), transformation, 2, 0));
    }
  }
  Addresses(const Addresses&) = delete;
  Addresses& operator=(const Addresses&) = delete;
  ~Addresses() {
    mapper_.reset();
    theSubscr.clear();
    theUnsubscr.clear();
    theReceiver.clear();
    theConn.rm();
    theDev.rm();
    emptyIndexes();
  }

  // False when an address was refused.
  bool registerAll() {
    bool all = true;
    for (size_t i = 0; i < ids_.size(); ++i) all = add(i) && all;
    return all;
  }

  // False when an address was not found.
  bool removeAll() {
    bool all = true;
    for (size_t i = 0; i < ids_.size(); ++i) all = remove(i) && all;
    return all;
  }

  // Each address removed and given again, as an edit of its configuration
  // reaches the driver; false when an address was not found or refused.
  bool editAll() {
    bool all = true;
    for (size_t i = 0; i < ids_.size(); ++i) all = remove(i) && add(i) && all;
    return all;
  }

 private:
  bool add(size_t i) { return mapper_->addDpPa(ids_[i], configs_[i].get()); }
  bool remove(size_t i) { return mapper_->clrDpPa(ids_[i], configs_[i].get()); }

  std::vector<DpIdentifier> ids_;
  std::vector<std::unique_ptr<PeriphAddr>> configs_;
  std::unique_ptr<qelHWMapper> mapper_ = std::make_unique<qelHWMapper>();
};

// Subscriber turns until both of its queues are empty, a retry period apart
// on the virtual clock, so that renewed subscriptions come due.
void drainSubscriptions() {
  qelSubscriber subscriber(*theService);
  for (;;) {
    subscriber.turn();
    if (theSubscr.len() == 0 && theUnsubscr.len() == 0) return;
    PlatformClock::advance(theRsrc.m_cfgMinTime);
  }
}

// Bytes that, written, push everything else out of every cache level the
// machine reports: twice its largest.
size_t beyondEveryCache() {
  long largest = 0;
  for (int level :
       {_SC_LEVEL1_DCACHE_SIZE, _SC_LEVEL2_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE, _SC_LEVEL4_CACHE_SIZE})
    largest = std::max(largest, sysconf(level));
  constexpr size_t UNREPORTED = 256 << 20;
  return largest > 0 ? 2 * static_cast<size_t>(largest) : UNREPORTED;
}

// A cache line of memory beyond every cache: the next line of one random cycle through all of
// them, and a byte that the cooling writes.
struct alignas(64) FarLine {
  uint32_t next;
  char written;
};

class FarMemory {
 public:
  FarMemory() : count_(beyondEveryCache() / sizeof(FarLine)) {
    void* at =
        mmap(nullptr, count_ * sizeof(FarLine), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) std::abort();
    // Large pages where the system gives them: a read then waits on the memory, seldom on the
    // translation of its address, as a record's read in a heap filled in order does.
    madvise(at, count_ * sizeof(FarLine), MADV_HUGEPAGE);
    lines_ = static_cast<FarLine*>(at);
    std::vector<uint32_t> order(count_);
    std::iota(order.begin(), order.end(), 0U);
    std::shuffle(order.begin(), order.end(), std::mt19937_64(53));
    for (size_t i = 0; i < count_; ++i) lines_[order[i]].next = order[(i + 1) % count_];
  }
  FarMemory(const FarMemory&) = delete;
  FarMemory& operator=(const FarMemory&) = delete;

  // Pushes everything else out of the caches.
  void writeEveryLine() {
    for (size_t i = 0; i < count_; ++i) ++lines_[i].written;
    benchmark::ClobberMemory();
  }
  // `reads` lines, each read at the place the one before it names: no read can start before the
  // one before ends, and no prefetcher foresees the next.
  uint32_t chase(uint32_t from, int reads) const {
    for (int i = 0; i < reads; ++i) from = lines_[from].next;
    return from;
  }

 private:
  size_t count_;
  FarLine* lines_;
};

FarMemory& farMemory() {
  static FarMemory far;
  return far;
}

void writeEveryLine(std::vector<char>& buffer) {
  for (size_t i = 0; i < buffer.size(); i += 64) buffer[i] = static_cast<char>(buffer[i] + 1);
  benchmark::DoNotOptimize(buffer.data());
}

// Pushes what a drain of `n` records is about to read out of the caches, as
// the work between a burst of arrivals and its drain does. The core's own
// levels at every size; the shared last level too at the goal's size, whose
// records then come from memory as a large installation's do. Below it the
// last level keeps the records, else the few of the smallest size would carry
// the drain's fixed cost cold.
void coolCaches(int n) {
  static std::vector<char> coreLevels(8 << 20);
  writeEveryLine(coreLevels);
  if (n == LARGEST) farMemory().writeEveryLine();
}

// The unit of the goals: one read from memory that waits for the one before.
constexpr int CHASED = 1 << 20;
void BM_MemoryRead(benchmark::State& state) {
  FarMemory& far = farMemory();
  // The cycle goes on from one repetition to the next: a repetition reads no line that the one
  // before it read, which the caches might still keep.
  static uint32_t at = 0;
  for (auto _ : state) at = far.chase(at, CHASED);
  benchmark::DoNotOptimize(at);
}

// Registration at start-up: every address found or added with its
// connection, device and subscription request.
void BM_Register(benchmark::State& state, int n) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      Addresses addresses(n, ASYNC_INT);
      state.ResumeTiming();
      if (!addresses.registerAll()) state.SkipWithError("an address was refused");
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

// Every address of subscribed connections changed by `change`, and the
// subscriber's unsubscriptions and renewed subscriptions that follow.
void changeSubscribed(benchmark::State& state, int n, bool (Addresses::*change)()) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      Addresses addresses(n, ASYNC_INT);
      if (!addresses.registerAll()) state.SkipWithError("an address was refused");
      drainSubscriptions();
      state.ResumeTiming();
      if (!(addresses.*change)()) state.SkipWithError("an address was refused or not found");
      drainSubscriptions();
      state.PauseTiming();
      renewLibrary();
    }
    state.ResumeTiming();
  }
}

void BM_RemoveAll(benchmark::State& state, int n) {
  changeSubscribed(state, n, &Addresses::removeAll);
}

void BM_EditAll(benchmark::State& state, int n) {
  changeSubscribed(state, n, &Addresses::editAll);
}

// The work procedure's receiving turn over `n` properties of one connection.
void BM_ReceiveDrain(benchmark::State& state, int n) {
  const std::unique_ptr<qelConn> conn = idleConnection("LONE", "P");
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i) qelConn::pushRecv(new qelProp(conn.get(), false));
    coolCaches(n);
    state.ResumeTiming();
    theService->workProc();
  }
  if (theReceiver.len() != 0) state.SkipWithError("properties were left");
}

// `n` arrivals on one connection that has `n` properties waiting while the
// receive queue is in overflow: each replaces the oldest waiting one.
void BM_OverflowArrivals(benchmark::State& state, int n) {
  const int32_t bound = theRsrc.m_cfgMaxRecvSz;
  // The last of the first `n` arrivals still fits; every one after it overflows.
  theRsrc.m_cfgMaxRecvSz = n - 1;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<qelConn> conn = idleConnection("LONE", "P");
    for (int i = 0; i < n; ++i) qelConn::pushRecv(new qelProp(conn.get(), false));
    coolCaches(n);
    state.ResumeTiming();
    for (int i = 0; i < n; ++i) qelConn::pushRecv(new qelProp(conn.get(), false));
    state.PauseTiming();
    if (theReceiver.len() != n) state.SkipWithError("the receive queue grew in overflow");
    theReceiver.clear();
    conn.reset();
    theService->m_RecvInrange = true;
    state.ResumeTiming();
  }
  theRsrc.m_cfgMaxRecvSz = bound;
}

// The sender's drain of `n` writes queued on one connection: each taken and,
// as the sender does once it is sent, destroyed.
void BM_SendDrain(benchmark::State& state, int n) {
  const std::unique_ptr<qelConn> conn = idleConnection("LONE", "P");
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i) qelConn::pushSend(new qelProp(conn.get(), false));
    coolCaches(n);
    state.ResumeTiming();
    int sent = 0;
    while (const std::unique_ptr<qelProp> prop{qelConn::popSend()}) ++sent;
    if (sent != n) state.SkipWithError("writes were lost");
  }
}

// The subscriber's first turn over `n` queued connections, each opened and
// taken out of the queue.
void BM_SubscriberPass(benchmark::State& state, int n) {
  for (auto _ : state) {
    state.PauseTiming();
    {
      Addresses addresses(n, SYNC_INT);
      if (!addresses.registerAll()) state.SkipWithError("an address was refused");
      state.ResumeTiming();
      qelSubscriber(*theService).turn();
      state.PauseTiming();
      if (theSubscr.len() != 0) state.SkipWithError("connections were left queued");
    }
    state.ResumeTiming();
  }
}

// The work procedure's drain of `n` set results.
void BM_SetResultDrain(benchmark::State& state, int n) {
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < n; ++i) qelConn::pushSendResult("kivSet: DEV$P - ok");
    coolCaches(n);
    state.ResumeTiming();
    int taken = 0;
    for (;;) {
      try {
        qelConn::popSendResult();
        ++taken;
      } catch (int) {
        break;
      }
    }
    if (taken != n) state.SkipWithError("results were lost");
  }
}

// `n` devices found or added by name, then each found again.
void BM_DeviceFindOrAdd(benchmark::State& state, int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back(deviceName(i));
  for (auto _ : state) {
    for (int round = 0; round < 2; ++round) {
      for (const std::string& name : names) benchmark::DoNotOptimize(qelConnIndex::device(name.c_str()));
    }
    state.PauseTiming();
    if (theDev.len() != n) state.SkipWithError("devices were not added once each");
    theDev.rm();
    state.ResumeTiming();
  }
}

constexpr int FAILING = 10000;
// The subscriber's period between turns, ms.
constexpr double TURN_PERIOD_MS = 10.0;
constexpr const char* IDLE_TURN = "idle_subscriber_turn";

// A subscriber turn over FAILING connections to devices the library does not
// know, each failed once and waiting for its retry period.
void BM_IdleSubscriberTurn(benchmark::State& state) {
  // Failures are not logged: the log would measure the console.
  theRsrc.setArgs("-m 0 -f none");
  {
    Addresses addresses(FAILING, ASYNC_INT, unknownDeviceName);
    if (!addresses.registerAll()) state.SkipWithError("an address was refused");
    qelSubscriber subscriber(*theService);
    subscriber.turn();
    if (theSubscr.len() != FAILING) state.SkipWithError("the connections did not fail");
    for (auto _ : state) subscriber.turn();
  }
  theRsrc.setArgs("-m 0");
}

// Reads from memory per address at 1 000 000: a queued record is one; an address's own records
// are at most 5 KB (bench_harnwick_startup's goal for the whole program), 80 lines.
constexpr double RECORD_READS = 1;
constexpr double ADDRESS_READS = 80;

struct Operation {
  const char* name;
  void (*run)(benchmark::State&, int);
  // The goal's reads from memory per address at 1 000 000.
  double reads;
  // Repetitions at 100 000 and 1 000 000. Where each makes its addresses anew, which takes
  // seconds at 100 000 and tens of seconds at 1 000 000, once (the goal's bound is several times
  // what one machine of ours measured); registration twice at 100 000, where
  // bench_harnwick_startup reads its first repetition and its least.
  int repetitions100k;
  int repetitions1m;
};

// The queues run first, on the heap as start-up left it. Removing or editing
// 100 000 subscribed addresses leaves some 500 MB free in 200 000 holes
// between the library's devices, made again after each run, and each record
// queued after that takes a hole of its own: 1 000 of them stay within the
// caches and the address translation buffer, 100 000 spread over 500 MB miss
// both, so the ratio showed where the allocator put the records, not what the
// queues do with them.
constexpr Operation OPERATIONS[] = {
    {"receive_drain", BM_ReceiveDrain, RECORD_READS, 5, 5},
    {"overflow_arrival", BM_OverflowArrivals, RECORD_READS, 5, 5},
    {"send_drain", BM_SendDrain, RECORD_READS, 5, 5},
    {"set_result_drain", BM_SetResultDrain, RECORD_READS, 5, 5},
    {"register", BM_Register, ADDRESS_READS, 2, 1},
    {"remove_all", BM_RemoveAll, ADDRESS_READS, 1, 1},
    {"edit_all", BM_EditAll, ADDRESS_READS, 1, 1},
    {"subscriber_pass", BM_SubscriberPass, ADDRESS_READS, 1, 1},
    {"device_find_or_add", BM_DeviceFindOrAdd, ADDRESS_READS, 5, 3},
};

std::string runName(const Operation& op, int n) {
  return std::string(op.name) + "/" + std::to_string(n);
}

// Fewer iterations at the larger sizes keep the run short.
int iterationsAt(int n) {
  return n >= 100000 ? 1 : 20;
}

constexpr int REPETITIONS = 5;

// The whole run a few minutes long on four cores.
int repetitionsOf(const Operation& op, int n) {
  return n < 100000 ? REPETITIONS : n < LARGEST ? op.repetitions100k : op.repetitions1m;
}

constexpr const char* MEMORY_READ = "memory_read";

}  // namespace

int main(int argc, char** argv) {
  prepareOnce();
  qelHWService service;
  theService = &service;
  benchmark::RegisterBenchmark(MEMORY_READ, BM_MemoryRead)
      ->Iterations(1)
      ->Repetitions(REPETITIONS)
      ->ComputeStatistics(LEAST, leastOf)
      ->Unit(benchmark::kMillisecond);
  for (const Operation& op : OPERATIONS) {
    for (int n : SIZES) {
      benchmark::RegisterBenchmark(runName(op, n).c_str(), op.run, n)
          ->Iterations(iterationsAt(n))
          ->Repetitions(repetitionsOf(op, n))
          ->ComputeStatistics(LEAST, leastOf)
          ->UseRealTime()
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark(IDLE_TURN, BM_IdleSubscriberTurn)
      ->Repetitions(REPETITIONS)
      ->ComputeStatistics(LEAST, leastOf)
      ->Unit(benchmark::kMillisecond);
  RatioReporter reporter;
  if (!runBenchmarks(argc, argv, reporter)) return 1;
  theService = nullptr;

  const double readNanos = reporter.leastCpuNanos(MEMORY_READ) / CHASED;
  if (readNanos > 0) {
    std::printf("%s, one read from memory that waits for the one before: %.1f ns\n", MEMORY_READ, readNanos);
  } else {
    std::printf("%s: not run\n", MEMORY_READ);
  }
  for (const Operation& op : OPERATIONS) {
    const auto perAddress = printCostPerSize(
        op.name, "address", SIZES, [&](int n) { return reporter.leastCpuNanos(runName(op, n)) / n; });
    printReadsGoal(SIZES, perAddress, readNanos, op.reads);
  }
  // A program registers once, on memory new to it: the first repetition at the large sizes is
  // that cost, without a goal.
  std::printf("register, first repetition, processor ns per address:");
  for (int n : SIZES) {
    const double firstRegisterNanos = reporter.cpuNanos("register/" + std::to_string(n) + "_" + FIRST);
    if (n >= FIRST_REGISTRATION_FROM && firstRegisterNanos > 0)
      std::printf(" %d: %.1f", n, firstRegisterNanos / n);
  }
  std::printf("\n");
  const double idleMs = reporter.leastCpuNanos(IDLE_TURN) / 1e6;
  if (idleMs > 0) {
    const double share = 100.0 * idleMs / (idleMs + TURN_PERIOD_MS);
    std::printf("%s at %d failing connections: %.0f ns, %.4f %% of a core (aim under 1 %%: %s)\n", IDLE_TURN,
                FAILING, idleMs * 1e6, share, share < 1.0 ? "met" : "not met");
  } else {
    std::printf("%s: not run\n", IDLE_TURN);
  }
  return 0;
}
