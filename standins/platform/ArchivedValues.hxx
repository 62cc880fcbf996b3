// One element's archived values, oldest first. A vector, not a deque: an element with
// one value keeps that value and no block of its own. Made with the first value: a project
// has an element per address, and a driver's elements mostly archive none. The oldest values
// dropped beyond the limit are cut off together once they are a third of the vector, so
// dropping one stays constant time on average.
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

  ArchivedValues() = default;
  ArchivedValues(const ArchivedValues& other);
  ArchivedValues(ArchivedValues&&) noexcept = default;
  ArchivedValues& operator=(const ArchivedValues& other);
  ArchivedValues& operator=(ArchivedValues&&) noexcept = default;
  ~ArchivedValues() = default;

  const_iterator begin() const;
  const_iterator end() const;
  size_t size() const { return state_ ? state_->values.size() - state_->dropped : 0; }
  bool empty() const { return size() == 0; }
  const ArchivedValue& front() const { return *begin(); }

  // Adds the value after those of the same or an earlier time; beyond `limit` values
  // the oldest goes, and then this returns true.
  bool insert(ArchivedValue value, size_t limit);
  // Drops the oldest value; nothing when there is none.
  void dropOldest();

 private:
  struct State {
    std::vector<ArchivedValue> values;
    size_t dropped = 0;  // the oldest entries, emptied and no longer archived
  };
  std::unique_ptr<State> state_;
};
