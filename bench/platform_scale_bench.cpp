// The platform stand-in's costs per item at 1 000, 10 000, 100 000 and 1 000 000 elements, each
// with an answer object of its own connected to it, as a manager's descriptions connect theirs:
// - forget: a read answered and its answer object deleted by the platform, among as many
//   connections (each description's reads at start-up, the archive empty);
// - set: a set of one element and its hotlink;
// - archive: a value appended to the archive, which drops the oldest.
// For the last two the archive is at its default bound, as in a run once it is full.
// Prints the processor time per item at each size, the least of a few repetitions; goal: at
// 1 000 000 at most twice that at 100 000. An item touches records of its own element, its
// connection and answer object, and the archive's oldest value: at 1 000 elements these stay in a
// core's caches, from 100 000 on they do not, and each touch waits for memory (the instructions
// per set are the same at every size). Both sizes of the goal are beyond the caches, so that it
// measures the code, not the memory hierarchy; 100 000 against 1 000 is printed without a goal.
// Then the heap while values flow into the archive at its bound (100 000 elements); goal: at
// most 5 % growth.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "IntegerVar.hxx"
#include "Manager.hxx"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "RatioReporter.h"
#include "SizeTable.h"
#include "WaitForAnswer.hxx"

namespace {

constexpr int SIZES[] = {1000, 10000, 100000, 1000000};
constexpr size_t SIZE_COUNT = std::size(SIZES);
// The goal's smaller size, the first beyond the caches.
constexpr size_t BEYOND_CACHES = 2;
// The elements of the archive's memory run.
constexpr int MEMORY_RUN_ELEMENTS = 100000;
// Items per iteration, spread over all elements.
constexpr int BATCH = 1000;
constexpr int64_t START_MS = 1700000000000;
// Values of the archive's memory run: the bound's worth to fill it, then as many again,
// measured.
constexpr double GROWTH_GOAL_PERCENT = 5;

std::string elementName(int i) {
  return "Bench.e" + std::to_string(i);
}

// The i-th of `BATCH` items over `n` elements, striding so that a batch covers all of them.
int spread(int i, int n) {
  return static_cast<int>((static_cast<int64_t>(i) * 7919) % n);
}

class Connected : public HotLinkWaitForAnswer {
 public:
  void hotLinkCallBack(DpMsgAnswer&) override {}
  void hotLinkCallBack(DpHLGroup&) override {}
};

class Answered : public WaitForAnswer {
 public:
  void callBack(DpMsgAnswer&) override {}
};

// The small blocks the previous run freed are merged by the C library's heap at its next
// request of a large block: a cost of that run, made here rather than in the measurement.
// (Trimming the heap would hand its pages back, and touching them anew costs more.)
void settleHeap() {
  std::free(std::malloc(4096));
}

// `n` elements of the store, numbered in its order.
std::vector<DpIdentifier> addElements(DpStore& store, int n) {
  std::vector<DpIdentifier> ids;
  for (int i = 0; i < n; ++i) ids.push_back(store.addElement(elementName(i).c_str(), DPELEMENT_INT));
  return ids;
}

// Values in turn over elements of a store, a second apart.
class Writer {
 public:
  Writer(DpStore& store, std::vector<DpIdentifier> ids) : store_(store), ids_(std::move(ids)) {}
  void write(size_t count) {
    for (size_t i = 0; i < count; ++i) {
      const DpIdentifier& id = ids_[next_ % ids_.size()];
      store_.write(id, IntegerVar(static_cast<int32_t>(next_)), TimeVar::fromMilliSeconds(nextMs()));
      ++next_;
    }
  }
  // The time of the next value.
  int64_t nextMs() const { return START_MS + 1000 * static_cast<int64_t>(next_); }
  // Values flow until the archive is at its bound, as it is in a run of any length.
  void fillArchive() { write(store_.maxArchivedValues()); }
  const DpIdentifier& id(size_t i) const { return ids_[i]; }

 private:
  DpStore& store_;
  std::vector<DpIdentifier> ids_;
  size_t next_ = 0;
};

// `n` elements on a fresh platform, on virtual time, recording no requests.
std::vector<DpIdentifier> freshElements(int n) {
  Platform::reset();
  PlatformClock::useVirtual(START_MS);
  Platform::keepRequests(false);
  return addElements(Platform::store(), n);
}

// A fresh platform with `n` elements, each connected to an answer object of its own; the
// archive empty, as at start-up, or at its bound, as in a run.
class ConnectedElements {
 public:
  enum Archive { Empty, Full };
  ConnectedElements(int n, Archive archive) : writer_(Platform::store(), freshElements(n)) {
    for (int i = 0; i < n; ++i) {
      objects_.push_back(std::make_unique<Connected>());
      DpIdentList list;
      list.append(id(i));
      Manager::dpConnect(list, Manager::eventId, objects_.back().get(), false);
    }
    Manager::dispatch(0, 0);
    if (archive == Full) {
      writer_.fillArchive();
      // The sets come after the archived values, as in a run.
      PlatformClock::advance(writer_.nextMs() - PlatformClock::nowMs());
    }
    settleHeap();
  }
  ConnectedElements(const ConnectedElements&) = delete;
  ConnectedElements& operator=(const ConnectedElements&) = delete;
  ~ConnectedElements() {
    Platform::reset();
    PlatformClock::useSystem();
  }

  const DpIdentifier& id(int i) const { return writer_.id(static_cast<size_t>(i)); }

 private:
  Writer writer_;
  std::vector<std::unique_ptr<Connected>> objects_;
};

void BM_Set(benchmark::State& state, int n) {
  const ConnectedElements elements(n, ConnectedElements::Full);
  int32_t value = 0;
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) Manager::dpSet(elements.id(spread(i, n)), IntegerVar(++value));
    Manager::dispatch(0, 0);
  }
  if (Platform::pendingDeliveries() != 0) state.SkipWithError("hotlinks left undelivered");
}

void BM_Forget(benchmark::State& state, int n) {
  const ConnectedElements elements(n, ConnectedElements::Empty);
  for (auto _ : state) {
    for (int i = 0; i < BATCH; ++i) {
      Manager::dpGet(elements.id(spread(i, n)), Manager::eventId, new Answered, true);
    }
    Manager::dispatch(0, 0);
  }
  if (Platform::pendingDeliveries() != 0) state.SkipWithError("answers left undelivered");
}

void BM_Archive(benchmark::State& state, int n) {
  DpStore store;
  Writer writer(store, addElements(store, n));
  writer.fillArchive();
  settleHeap();
  for (auto _ : state) writer.write(BATCH);
}

// Bytes in use on the heap; 0 where the C library does not tell.
size_t heapInUse() {
#if defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#else
  return 0;
#endif
}

// The heap's growth while the bound's worth of values flows into an archive at its bound,
// in per cent of the heap before. Both counted apart from what the process held already: the
// platform's emptied tables keep the room of the largest size.
void printArchiveGrowth() {
  const size_t held = heapInUse();
  DpStore store;
  const size_t bound = store.maxArchivedValues();
  Writer writer(store, addElements(store, MEMORY_RUN_ELEMENTS));
  writer.fillArchive();
  const size_t before = heapInUse() - held;
  writer.write(bound);
  const size_t after = heapInUse() - held;
  if (held == 0) {
    std::printf("archive memory: not measured here\n");
    return;
  }
  const double growth = 100.0 * (static_cast<double>(after) - static_cast<double>(before)) / before;
  std::printf(
      "archive memory at its bound of %zu values over %d elements: %.1f MB, after %zu values more "
      "%.1f MB, %+.1f %% (goal at most %.0f %%: %s)\n",
      bound, MEMORY_RUN_ELEMENTS, before / 1e6, bound, after / 1e6, growth, GROWTH_GOAL_PERCENT,
      growth <= GROWTH_GOAL_PERCENT ? "met" : "not met");
}

struct Operation {
  const char* name;
  void (*run)(benchmark::State&, int);
};

// The start-up's reads first, on a heap that no full archive has spread yet.
constexpr Operation OPERATIONS[] = {
    {"forget", BM_Forget},
    {"set", BM_Set},
    {"archive", BM_Archive},
};

constexpr int REPETITIONS = 5;

std::string runName(const Operation& op, int n) {
  return std::string(op.name) + "/" + std::to_string(n);
}

// A hundred thousand items at the large sizes and more at the smaller ones: the first few
// thousand after a set-up pay for the heap the set-up left.
int iterationsAt(int n) {
  return n >= 100000 ? 100 : n >= 10000 ? 300 : 1000;
}

}  // namespace

int main(int argc, char** argv) {
  for (const Operation& op : OPERATIONS) {
    for (size_t s = SIZE_COUNT; s-- > 0;) {
      const int n = SIZES[s];
      benchmark::RegisterBenchmark(runName(op, n).c_str(), op.run, n)
          ->Iterations(iterationsAt(n))
          ->Repetitions(REPETITIONS)
          ->ComputeStatistics(LEAST, leastOf)
          ->Unit(benchmark::kMillisecond);
    }
  }
  RatioReporter reporter;
  if (!runBenchmarks(argc, argv, reporter)) return 1;

  for (const Operation& op : OPERATIONS) {
    const auto perItem = printCostPerSize(
        op.name, "item", SIZES, [&](int n) { return reporter.leastCpuNanos(runName(op, n)) / BATCH; });
    printBeyondCachesGoal(SIZES, perItem, BEYOND_CACHES);
  }
  printArchiveGrowth();
  return 0;
}
