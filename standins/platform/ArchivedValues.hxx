// One element's archived values, oldest first. Vectors, not deques: an element with one value
// keeps that value and no block of its own. Made with the first value: a project has an element
// per address, and a driver's elements mostly archive none.
//
// Two kinds of value: those archived while the programs run, which the bounds drop, oldest
// first, and those a project is loaded with (its store file's history), kept for good. The
// oldest dropped values are cut off together once they are a third of their vector, so dropping
// one stays constant time on average; the kept ones are read in time order among the others.
#pragma once

#include <cstddef>
#include <iterator>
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
  using Values = std::vector<ArchivedValue>;

  // Both kinds of value in time order; of the same time, a kept value first.
  class const_iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = ArchivedValue;
    using difference_type = std::ptrdiff_t;
    using pointer = const ArchivedValue*;
    using reference = const ArchivedValue&;

    const_iterator() = default;
    reference operator*() const { return keptFirst() ? *kept_ : *bounded_; }
    pointer operator->() const { return &**this; }
    const_iterator& operator++();
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& other) const {
      return bounded_ == other.bounded_ && kept_ == other.kept_;
    }
    bool operator!=(const const_iterator& other) const { return !(*this == other); }

   private:
    friend class ArchivedValues;
    const_iterator(Values::const_iterator bounded, Values::const_iterator boundedEnd, Values::const_iterator kept,
                   Values::const_iterator keptEnd)
        : bounded_(bounded), boundedEnd_(boundedEnd), kept_(kept), keptEnd_(keptEnd) {}
    bool keptFirst() const;

    Values::const_iterator bounded_, boundedEnd_, kept_, keptEnd_;
  };

  ArchivedValues() = default;
  ArchivedValues(const ArchivedValues& other);
  ArchivedValues(ArchivedValues&&) noexcept = default;
  ArchivedValues& operator=(const ArchivedValues& other);
  ArchivedValues& operator=(ArchivedValues&&) noexcept = default;
  ~ArchivedValues() = default;

  const_iterator begin() const;
  const_iterator end() const;
  // All values, of both kinds.
  size_t size() const { return bounded() + (state_ ? state_->kept.size() : 0); }
  bool empty() const { return size() == 0; }
  const ArchivedValue& front() const { return *begin(); }
  // The values the bounds drop.
  size_t bounded() const { return state_ ? state_->values.size() - state_->dropped : 0; }

  // Adds a value the bounds drop, after those of the same or an earlier time; beyond `limit`
  // such values the oldest of them goes, and then this returns true.
  bool insert(ArchivedValue value, size_t limit);
  // Adds a value kept for good, after the kept ones of the same or an earlier time. Not while
  // values that `appendKept` added wait for `sortKept`.
  void keep(ArchivedValue value);
  // Adds a value kept for good after all the kept ones, whatever its time, as a load takes its
  // lines; true for the first since the last `sortKept`, which must follow before the values
  // are read.
  bool appendKept(ArchivedValue value);
  // Puts the values `appendKept` added in time order among the kept ones, where `keep` would
  // have put them one by one: of the same time, after those kept before and in the order added.
  void sortKept();
  // Drops the oldest value the bounds drop; nothing when there is none.
  void dropOldest();

 private:
  struct State {
    Values values;       // those the bounds drop
    size_t dropped = 0;  // the oldest entries of `values`, emptied and no longer archived
    Values kept;
    size_t keptInOrder = 0;  // the first entries of `kept`, in time order; `appendKept` adds after them
  };
  std::unique_ptr<State> state_;
};
