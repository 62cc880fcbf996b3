/*
 * Queues due entries in buckets keyed by due instant and hands them out oldest first, at most a
 * given count per call.
 */
#include "SimSchedule.h"

#include <utility>

void SimSchedule::add(const Due& due) {
  m_Buckets[due.ms].entries.push_back(due);
}

void SimSchedule::take(int64_t nowMs, size_t most, std::vector<Due>& taken) {
  while (most > 0 && !m_Buckets.empty() && m_Buckets.begin()->first <= nowMs) {
    Bucket& bucket = m_Buckets.begin()->second;
    // A partly taken bucket keeps its read position in next and stays for the following call: a
    // limit of 3 over a bucket of 5 leaves 2.
    while (most > 0 && bucket.next < bucket.entries.size()) {
      taken.push_back(bucket.entries[bucket.next++]);
      --most;
    }
    if (bucket.next == bucket.entries.size()) m_Buckets.erase(m_Buckets.begin());
  }
}

void SimSchedule::merge(SimSchedule&& other) {
  if (m_Buckets.empty()) {
    m_Buckets = std::move(other.m_Buckets);
  } else {
    for (auto& [ms, bucket] : other.m_Buckets) {
      for (size_t i = bucket.next; i < bucket.entries.size(); ++i) add(bucket.entries[i]);
    }
  }
  other.m_Buckets.clear();
}
