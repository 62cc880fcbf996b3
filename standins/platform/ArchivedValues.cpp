#include "ArchivedValues.hxx"

#include <algorithm>
#include <utility>

namespace {

const ArchivedValues::Values& none() {
  static const auto* empty = new ArchivedValues::Values;
  return *empty;
}

bool earlier(const ArchivedValue& a, const ArchivedValue& b) {
  return a.time.toMilliSeconds() < b.time.toMilliSeconds();
}

// Adds the value after those of the same or an earlier time in `values`, from `first` on.
void insertInOrder(ArchivedValues::Values& values, size_t first, ArchivedValue value) {
  const int64_t ms = value.time.toMilliSeconds();
  if (values.size() == first || values.back().time.toMilliSeconds() <= ms) {
    // In time order, as values mostly come: no search through an element's values, which at
    // the archive's bound can be all in the archive.
    values.push_back(std::move(value));
    return;
  }
  const auto after = std::upper_bound(values.begin() + static_cast<std::ptrdiff_t>(first), values.end(), ms,
                                      [](int64_t time, const ArchivedValue& entry) {
                                        return time < entry.time.toMilliSeconds();
                                      });
  values.insert(after, std::move(value));
}

}  // namespace

bool ArchivedValues::const_iterator::keptFirst() const {
  if (kept_ == keptEnd_) return false;
  return bounded_ == boundedEnd_ || kept_->time.toMilliSeconds() <= bounded_->time.toMilliSeconds();
}

ArchivedValues::const_iterator& ArchivedValues::const_iterator::operator++() {
  if (keptFirst()) {
    ++kept_;
  } else {
    ++bounded_;
  }
  return *this;
}

ArchivedValues::ArchivedValues(const ArchivedValues& other)
    : state_(other.state_ ? std::make_unique<State>(*other.state_) : nullptr) {}

ArchivedValues& ArchivedValues::operator=(const ArchivedValues& other) {
  // Copied first: assigning an archive to itself keeps it.
  ArchivedValues copy(other);
  state_ = std::move(copy.state_);
  return *this;
}

ArchivedValues::const_iterator ArchivedValues::begin() const {
  if (!state_) return const_iterator(none().cbegin(), none().cend(), none().cbegin(), none().cend());
  return const_iterator(state_->values.cbegin() + static_cast<std::ptrdiff_t>(state_->dropped),
                        state_->values.cend(), state_->kept.cbegin(), state_->kept.cend());
}

ArchivedValues::const_iterator ArchivedValues::end() const {
  if (!state_) return const_iterator(none().cend(), none().cend(), none().cend(), none().cend());
  return const_iterator(state_->values.cend(), state_->values.cend(), state_->kept.cend(), state_->kept.cend());
}

bool ArchivedValues::insert(ArchivedValue value, size_t limit) {
  if (!state_) state_ = std::make_unique<State>();
  insertInOrder(state_->values, state_->dropped, std::move(value));
  if (bounded() <= limit) return false;
  dropOldest();
  return true;
}

void ArchivedValues::keep(ArchivedValue value) {
  if (!state_) state_ = std::make_unique<State>();
  insertInOrder(state_->kept, 0, std::move(value));
  state_->keptInOrder = state_->kept.size();
}

bool ArchivedValues::appendKept(ArchivedValue value) {
  if (!state_) state_ = std::make_unique<State>();
  const bool first = state_->keptInOrder == state_->kept.size();
  state_->kept.push_back(std::move(value));
  return first;
}

void ArchivedValues::sortKept() {
  if (!state_) return;
  Values& kept = state_->kept;
  const auto added = kept.begin() + static_cast<std::ptrdiff_t>(state_->keptInOrder);
  // Both stable: a history written in any order costs n log n, not a move of every value kept
  // per value added.
  std::stable_sort(added, kept.end(), earlier);
  std::inplace_merge(kept.begin(), added, kept.end(), earlier);
  state_->keptInOrder = kept.size();
}

void ArchivedValues::dropOldest() {
  if (bounded() == 0) return;
  Values& values = state_->values;
  size_t& dropped = state_->dropped;
  values[dropped++].value.reset();
  if (dropped * 3 >= values.size()) {
    values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(dropped));
    dropped = 0;
  }
}
