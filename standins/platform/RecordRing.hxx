// The stand-ins' records of what was called: the newest `limit` records, oldest
// first. Once full, a new record takes the slot of the oldest, so a long run
// neither grows without end nor allocates a slot per record. The slots are a
// deque: filling them moves no record and keeps no room beyond a block. Not
// guarded: its owner locks.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

template <class T>
class RecordRing {
 public:
  explicit RecordRing(size_t limit) : limit_(limit) {}

  void add(T record) {
    if (slots_.size() < limit_) {
      slots_.push_back(std::move(record));
      return;
    }
    slots_[oldest_] = std::move(record);
    oldest_ = (oldest_ + 1) % limit_;
  }

  // The record added last; the ring is not empty.
  T& newest() { return slots_[(oldest_ + slots_.size() - 1) % slots_.size()]; }

  std::vector<T> inOrder() const {
    std::vector<T> records;
    records.reserve(slots_.size());
    visit([&records](const T& record) { records.push_back(record); });
    return records;
  }

  // Calls `look(record)` for each record, oldest first.
  template <class Look>
  void visit(Look look) const {
    for (size_t i = 0; i < slots_.size(); ++i) look(slots_[(oldest_ + i) % slots_.size()]);
  }

  void clear() {
    slots_.clear();
    oldest_ = 0;
  }

 private:
  size_t limit_;
  std::deque<T> slots_;
  size_t oldest_ = 0;  // slot of the oldest record once full
};
