/*
 * Keeps the lock holds without a lock: add sums each hold and raises the longest, and take swaps
 * both back to zero.
 */
#include "SimHoldRecord.h"

void SimHoldRecord::add(Clock::duration held) {
  const int64_t ns = std::chrono::duration_cast<std::chrono::nanoseconds>(held).count();
  m_TotalNs.fetch_add(ns, std::memory_order_relaxed);
  int64_t longest = m_LongestNs.load(std::memory_order_relaxed);
  // On failure `longest` is reloaded; the loop ends once a longer hold is stored or this one is.
  while (ns > longest && !m_LongestNs.compare_exchange_weak(longest, ns, std::memory_order_relaxed)) {
  }
}

SimHoldRecord::Taken SimHoldRecord::take() {
  Taken holds;
  holds.longestNs = m_LongestNs.exchange(0, std::memory_order_relaxed);
  holds.totalNs = m_TotalNs.exchange(0, std::memory_order_relaxed);
  return holds;
}
