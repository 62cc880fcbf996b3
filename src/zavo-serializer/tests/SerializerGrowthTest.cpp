// Counts the allocations of this test program: the global allocation functions are replaced
// here, for the whole program, by plain malloc and free with a counter.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "Serializer.h"

namespace {

std::atomic<size_t> allocations{0};

void* allocate(size_t size) {
  ++allocations;
  if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t size) {
  return allocate(size);
}
void* operator new[](size_t size) {
  return allocate(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, size_t) noexcept {
  std::free(memory);
}

namespace {

TEST(SerializerGrowth, AppendingGrowsTheEntryListGeometrically) {
  constexpr int32_t APPENDS = 1024;
  Zavo::Serializer::Serializer s;
  const size_t before = allocations;
  // One entry per append, plus a few list growths; growing by a fixed step would double this.
  for (int32_t i = 0; i < APPENDS; ++i) s.append("e" + std::to_string(i), i);
  EXPECT_LE(allocations - before, size_t{APPENDS} + 32);
}

}  // namespace
