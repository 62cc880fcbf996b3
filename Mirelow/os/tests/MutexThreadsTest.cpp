/*
 * Four threads each take the mutex twice before releasing it twice, so they only finish if the
 * owner can lock again while holding the mutex. The total of 4 × 2000 × 2 = 16000 only comes out
 * right if the mutex keeps other threads from the counter.
 */
#include "ManMutex.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(ManMutexThreads, ExcludesOtherThreadsAndIsRecursiveForItsOwner) {
  ManMutex mutex(80000);
  EXPECT_EQ(mutex.name(), "80000");
  int64_t counter = 0;  // guarded by `mutex` only
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        mutex.lock();
        mutex.lock();
        ++counter;
        mutex.unlock();
        ++counter;
        mutex.unlock();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counter, 4 * 2000 * 2);
}

}  // namespace
