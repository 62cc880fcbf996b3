// The counting allocator: a program that links this library has its calls of
// malloc, calloc, realloc and free counted while the memory statistics are
// on. Every call goes on to the C library's own allocator.
#include <cstdlib>

#include "MemHookState.h"

extern "C" {

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);

// Constant-initialised: the allocator runs before any constructor.
MemHookState memhook_state;

}  // extern "C"

namespace {

void countCall(std::atomic<int32_t>& counter) {
  if (memhook_state.counting.load(std::memory_order_relaxed)) counter.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

extern "C" {

void* my_malloc(size_t size, const void*) {
  countCall(memhook_state.memhook_malloc_Counter);
  return __libc_malloc(size);
}

void* my_realloc(void* block, size_t size, const void*) {
  countCall(memhook_state.memhook_realloc_Counter);
  return __libc_realloc(block, size);
}

void my_free(void* block, const void*) {
  countCall(memhook_state.memhook_free_Counter);
  __libc_free(block);
}

void* malloc(size_t size) noexcept {
  return my_malloc(size, nullptr);
}

void* calloc(size_t count, size_t size) noexcept {
  countCall(memhook_state.memhook_malloc_Counter);
  return __libc_calloc(count, size);
}

void* realloc(void* block, size_t size) noexcept {
  return my_realloc(block, size, nullptr);
}

void free(void* block) noexcept {
  my_free(block, nullptr);
}

}  // extern "C"
