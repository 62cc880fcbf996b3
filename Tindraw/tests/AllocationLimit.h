// Makes large allocations of the current thread fail, as when memory runs
// out, by way of the test program's own operator new.
#ifndef TINDRAW_TESTS_ALLOCATION_LIMIT_H
#define TINDRAW_TESTS_ALLOCATION_LIMIT_H

#include <cstddef>

namespace tindraw_test {

// While it lives, operator new of this thread throws std::bad_alloc for
// blocks larger than the limit.
class AllocationLimit {
 public:
  explicit AllocationLimit(std::size_t largest);
  ~AllocationLimit();
  AllocationLimit(const AllocationLimit&) = delete;
  AllocationLimit& operator=(const AllocationLimit&) = delete;
};

}  // namespace tindraw_test

#endif
