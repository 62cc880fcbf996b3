// Entries of which there is mostly one, in the order they were added: the first is kept in
// place and the others in a vector made only for them, so that a table with an entry per
// address spends no allocation of its own on each. Never empty: its owner drops it with its
// last entry.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

template <class T>
class OneOrMore {
 public:
  explicit OneOrMore(T first) : first_(std::move(first)) {}

  const T& front() const { return first_; }
  size_t size() const { return 1 + (more_ ? more_->size() : 0); }

  void push_back(T entry) {
    if (!more_) more_ = std::make_unique<std::vector<T>>();
    more_->push_back(std::move(entry));
  }

  // Calls `visit(entry)` for every entry, oldest first.
  template <class Visit>
  void forEach(Visit visit) const {
    visit(first_);
    if (more_) {
      for (const T& entry : *more_) visit(entry);
    }
  }

  // The oldest entry that `picked` picks; null when there is none.
  template <class Pick>
  const T* find(Pick picked) const {
    if (picked(first_)) return &first_;
    if (!more_) return nullptr;
    const auto found = std::find_if(more_->begin(), more_->end(), picked);
    return found != more_->end() ? &*found : nullptr;
  }

  // Takes out the oldest entry that `picked` picks, the others keeping their order; false when
  // none is picked. Not for the last entry, which goes with its owner's slot.
  template <class Pick>
  bool remove(Pick picked) {
    if (!more_ || more_->empty()) return false;
    if (picked(first_)) {
      first_ = std::move(more_->front());
      more_->erase(more_->begin());
      return true;
    }
    const auto found = std::find_if(more_->begin(), more_->end(), picked);
    if (found == more_->end()) return false;
    more_->erase(found);
    return true;
  }

 private:
  T first_;
  std::unique_ptr<std::vector<T>> more_;
};
