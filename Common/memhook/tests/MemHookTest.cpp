/*
 * Tests the memory statistics against the counting allocator that this test program links, reading
 * its counters directly through memhook_state. Each test starts counting, makes calls through
 * volatile function pointers, stops counting and then compares the counters or the printed block.
 * The fixture stops counting after every test, so a failing test does not leave counting on for
 * the next one.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "MemHookState.h"
#include "MemLeak.h"

// The library's own state, so snapshots read the raw counters whether or not counting is on.
extern "C" MemHookState memhook_state;

namespace {

// Through volatile pointers, so that the compiler keeps every call.
void* (*volatile allocate)(size_t) = std::malloc;
void* (*volatile allocateZeroed)(size_t, size_t) = std::calloc;
void* (*volatile resize)(void*, size_t) = std::realloc;
void (*volatile release)(void*) = std::free;

// Equality and printing let EXPECT_EQ compare snapshots and show both sides when they differ.
struct Counts {
  int32_t allocations;
  int32_t reallocations;
  int32_t releases;
  bool operator==(const Counts& other) const {
    return allocations == other.allocations && reallocations == other.reallocations &&
           releases == other.releases;
  }
};

std::ostream& operator<<(std::ostream& out, const Counts& counts) {
  return out << counts.allocations << " allocations, " << counts.reallocations << " reallocations, "
             << counts.releases << " releases";
}

// Each counter is loaded on its own, so a snapshot is consistent only while nothing is counted.
Counts counts() {
  return {memhook_state.memhook_malloc_Counter, memhook_state.memhook_realloc_Counter,
          memhook_state.memhook_free_Counter};
}

// Captures standard output, where memLog prints with puts.
std::string printed(void (*write)()) {
  ::testing::internal::CaptureStdout();
  write();
  return ::testing::internal::GetCapturedStdout();
}

class MemHookCounting : public ::testing::Test {
 protected:
  void TearDown() override { stop_memhook(); }
};

TEST_F(MemHookCounting, CountsEachCallOfSeveralThreadsOnce) {
  constexpr int THREADS = 4;
  constexpr int ROUNDS = 1000;
  // The threads start and end outside the counted window, since both allocate.
  std::atomic<bool> go{false};
  std::atomic<int> done{0};
  std::atomic<bool> leave{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&] {
      while (!go) std::this_thread::yield();
      for (int i = 0; i < ROUNDS; ++i) {
        // Odd rounds use malloc and even rounds use calloc, both counted as allocations, so each
        // round adds one allocation, one reallocation and one release.
        void* block = i % 2 ? allocate(16) : allocateZeroed(2, 8);
        release(resize(block, 64));
      }
      ++done;
      while (!leave) std::this_thread::yield();
    });
  }
  start_memhook(true);
  go = true;
  while (done < THREADS) std::this_thread::yield();
  stop_memhook();
  leave = true;
  for (std::thread& thread : threads) thread.join();
  // 4 threads times 1000 rounds gives 4000 of each.
  EXPECT_EQ(counts(), (Counts{THREADS * ROUNDS, THREADS * ROUNDS, THREADS * ROUNDS}));
}

TEST_F(MemHookCounting, BlockShowsCountsAndBalance) {
  start_memhook(true);
  void* a = allocate(8);
  void* b = allocate(8);
  void* c = allocate(8);
  // Counted only as a reallocation: the block shows 3 allocations, 2 releases and 1 reallocation,
  // and c keeps the balance at 1.
  a = resize(a, 32);
  release(a);
  release(b);
  stop_memhook();
  const std::string block = printed([] { diag_memhook("after work"); });
  // Released after counting stopped, so the printed counts are unaffected.
  release(c);
  EXPECT_EQ(block.find("Memory leakage statistics: after work\n"
                       "--------------------------------------------------------\n"
                       "Allocations: 3, Releases: 2;  Reallocations: 1\n"
                       "-----------------------------\n"
                       "Allocations/Releases balance: 1\n"
                       "Memory total usage:           "),
            0u)
      << block;
  // The last line ends in its own newline, and puts adds another.
  EXPECT_EQ(block.substr(block.size() - 2), "\n\n");
}

TEST_F(MemHookCounting, StartWhileOnOnlyClearsAndStopEndsCounting) {
  stop_memhook();  // without a start: nothing
  start_memhook(true);
  release(allocate(4));
  // Counting is already on and there is no init, so the counters carry on to 2, 0, 2.
  start_memhook(false);
  release(allocate(4));
  EXPECT_EQ(counts(), (Counts{2, 0, 2}));
  start_memhook(true);
  EXPECT_EQ(counts(), (Counts{0, 0, 0}));
  release(allocate(4));
  stop_memhook();
  // This pair is not counted, leaving one of each since the reset.
  release(allocate(4));
  EXPECT_EQ(counts(), (Counts{1, 0, 1}));
}

TEST_F(MemHookCounting, CountsSurviveAStopAndAStartWithoutInit) {
  start_memhook(true);
  release(allocate(4));
  stop_memhook();
  start_memhook(false);
  EXPECT_EQ(counts(), (Counts{1, 0, 1}));
}

TEST_F(MemHookCounting, BalanceIsNegativeWhenMoreWasReleased) {
  // Allocated before the start, so only its release is counted: 0 minus 1.
  void* before = allocate(4);
  start_memhook(true);
  release(before);
  stop_memhook();
  EXPECT_NE(printed([] { diag_memhook(nullptr); }).find("Allocations/Releases balance: -1\n"),
            std::string::npos);
}

TEST_F(MemHookCounting, UsageFollowsTheHeap) {
  const int32_t before = use_memhook();
  void* block = allocate(64 * 1024);
  // At least the block's size, since heap usage also includes the allocator's overhead.
  EXPECT_GE(use_memhook() - before, 64 * 1024);
  release(block);
}

}  // namespace
