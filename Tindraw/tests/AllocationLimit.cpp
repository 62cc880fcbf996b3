/*
 * Replaces the global allocation operators so that, on each thread, requests larger than the limit
 * set by a live AllocationLimit fail. The throwing forms then throw std::bad_alloc and the nothrow
 * forms return null. Every form allocates with malloc and every delete form frees with free.
 */
#include "AllocationLimit.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace {

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();
// The limit is thread_local, so a limit set on one thread leaves allocations on other threads
// unaffected.
thread_local std::size_t t_largest = kUnlimited;

void* allocate(std::size_t size) noexcept {
  if (size > t_largest) return nullptr;
  // A zero-byte request gets one byte, so new still returns a non-null block.
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
  void* block = allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

namespace tindraw_test {

AllocationLimit::AllocationLimit(std::size_t largest) {
  t_largest = largest;
}

AllocationLimit::~AllocationLimit() {
  // Resets to no limit rather than restoring any earlier limit.
  t_largest = kUnlimited;
}

}  // namespace tindraw_test

// Every plain form is replaced, so that blocks are taken and given back by
// the same pair whichever form a library uses.
void* operator new(std::size_t size) {
  return allocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return allocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
  std::free(block);
}
