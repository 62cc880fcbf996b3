// One element's archived values, oldest first. A vector, not a deque: an element with
// one value keeps that value and no block of its own, and a project has an element per
// address. The oldest values dropped beyond the limit are cut off together once they
// are a third of the vector, so dropping one stays constant time on average.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "TimeVar.hxx"

// One archived value of an element.
struct ArchivedValue {
  TimeVar time;
  std::shared_ptr<const Variable> value;
};

class ArchivedValues {
 public:
  using const_iterator = std::vector<ArchivedValue>::const_iterator;

  const_iterator begin() const { return values_.begin() + static_cast<std::ptrdiff_t>(dropped_); }
  const_iterator end() const { return values_.end(); }
  size_t size() const { return values_.size() - dropped_; }
  bool empty() const { return size() == 0; }
  const ArchivedValue& front() const { return *begin(); }

  // Adds the value after those of the same or an earlier time; beyond `limit` values
  // the oldest goes, and then this returns true.
  bool insert(ArchivedValue value, size_t limit);
  // Drops the oldest value; nothing when there is none.
  void dropOldest();

 private:
  std::vector<ArchivedValue> values_;
  size_t dropped_ = 0;  // the oldest entries, emptied and no longer archived
};
