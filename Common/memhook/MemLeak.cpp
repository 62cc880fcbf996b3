#include "MemLeak.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "MemHookSystem.h"
#include "MemHookState.h"

namespace {

// The counting library's state, when the program links it.
MemHookState* countingLibrary() {
  static MemHookState* const state = findCountingLibrary();
  return state;
}

// True when an allocation moves the counter: under a sanitizer, its own
// allocator takes the calls and nothing is counted. The probe's own calls are
// taken off the counters again.
bool countsAllocations(MemHookState& state) {
  void* (*volatile allocate)(size_t) = std::malloc;
  const int32_t before = state.memhook_malloc_Counter;
  void* probe = allocate(1);
  const bool counted = state.memhook_malloc_Counter != before;
  std::free(probe);
  if (counted) {
    state.memhook_malloc_Counter.fetch_sub(1, std::memory_order_relaxed);
    state.memhook_free_Counter.fetch_sub(1, std::memory_order_relaxed);
  }
  return counted;
}

// The library's state while counting is on, else null.
MemHookState* countingState() {
  MemHookState* state = countingLibrary();
  return state != nullptr && state->counting ? state : nullptr;
}

int32_t counter(const std::atomic<int32_t> MemHookState::*field) {
  const MemHookState* state = countingLibrary();
  return state != nullptr ? (state->*field).load(std::memory_order_relaxed) : 0;
}

}  // namespace

void start_memhook(bool with_init) {
  MemHookState* state = countingLibrary();
  if (state != nullptr && !state->counting) {
    state->counting = true;
    if (!countsAllocations(*state)) state->counting = false;
  }
  if (countingState() == nullptr) {
    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) {
      memLog("Memory leakage statistics: allocation counting is not available in this process");
    }
    return;
  }
  if (with_init) reset_memhook();
}

void stop_memhook() {
  if (MemHookState* state = countingState()) state->counting = false;
}

void reset_memhook() {
  MemHookState* state = countingLibrary();
  if (state == nullptr) return;
  state->memhook_malloc_Counter = 0;
  state->memhook_realloc_Counter = 0;
  state->memhook_free_Counter = 0;
}

int32_t use_memhook() {
  return static_cast<int32_t>(heapBytesInUse());
}

void diag_memhook(const char* head) {
  static const char* const kLongRule = "--------------------------------------------------------";
  char text[1024];
  // The head is cut so that the rule below it always fits.
  if (head != nullptr) {
    std::snprintf(text, sizeof(text), "Memory leakage statistics: %.939s\n%s", head, kLongRule);
  } else {
    std::snprintf(text, sizeof(text), "Memory leakage statistics\n%s", kLongRule);
  }
  memLog(text);
  std::snprintf(text, sizeof(text), "Allocations: %d, Releases: %d;  Reallocations: %d",
                counter(&MemHookState::memhook_malloc_Counter), counter(&MemHookState::memhook_free_Counter),
                counter(&MemHookState::memhook_realloc_Counter));
  memLog(text);
  memLog("-----------------------------");
  const long long balance = static_cast<long long>(counter(&MemHookState::memhook_malloc_Counter)) -
                            counter(&MemHookState::memhook_free_Counter);
  std::snprintf(text, sizeof(text), "Allocations/Releases balance: %lld\nMemory total usage:           %d\n",
                balance, use_memhook());
  memLog(text);
}

void memLog(const char* message) {
  std::puts(message != nullptr ? message : "");
}
