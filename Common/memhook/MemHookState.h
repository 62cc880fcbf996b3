#ifndef COMMON_MEMHOOK_MEMHOOKSTATE_H
#define COMMON_MEMHOOK_MEMHOOKSTATE_H

#include <atomic>
#include <cstdint>

// The state of the counting library, which the memory statistics find at run
// time under MEMHOOK_STATE_SYMBOL. Relaxed atomics: the counting allocator
// takes no lock and keeps no thread-local state.
struct MemHookState {
  std::atomic<bool> counting{false};
  std::atomic<int32_t> memhook_malloc_Counter{0};
  std::atomic<int32_t> memhook_realloc_Counter{0};
  std::atomic<int32_t> memhook_free_Counter{0};
};

constexpr const char* MEMHOOK_STATE_SYMBOL = "memhook_state";

#endif
