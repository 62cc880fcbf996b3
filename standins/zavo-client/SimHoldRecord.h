#ifndef ZAVO_CLIENT_SIMHOLDRECORD_H
#define ZAVO_CLIENT_SIMHOLDRECORD_H

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

// The holds of one lock by one holder: the longest and their sum, so that a
// benchmark sees whether the holder keeps others waiting.
class SimHoldRecord {
 public:
  using Clock = std::chrono::steady_clock;

  // Holds the mutex for its life and adds the hold to the record.
  class Guard {
   public:
    Guard(std::mutex& mutex, SimHoldRecord& record)
        : m_Lock(mutex), m_Record(record), m_Start(Clock::now()) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      const Clock::duration held = Clock::now() - m_Start;
      m_Lock.unlock();
      m_Record.add(held);
    }

   private:
    std::unique_lock<std::mutex> m_Lock;
    SimHoldRecord& m_Record;
    Clock::time_point m_Start;
  };

  struct Taken {
    int64_t longestNs = 0;
    int64_t totalNs = 0;
  };

  void add(Clock::duration held);
  // The holds since the last call, and a fresh start.
  Taken take();

 private:
  std::atomic<int64_t> m_LongestNs{0};
  std::atomic<int64_t> m_TotalNs{0};
};

#endif
