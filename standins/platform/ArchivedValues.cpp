#include "ArchivedValues.hxx"

#include <algorithm>
#include <utility>

bool ArchivedValues::insert(ArchivedValue value, size_t limit) {
  const int64_t ms = value.time.toMilliSeconds();
  if (empty() || values_.back().time.toMilliSeconds() <= ms) {
    // In time order, as values mostly come: no search through an element's values, which at
    // the archive's bound can be all in the archive.
    values_.push_back(std::move(value));
  } else {
    const auto after = std::upper_bound(begin(), end(), ms, [](int64_t time, const ArchivedValue& entry) {
      return time < entry.time.toMilliSeconds();
    });
    values_.insert(after, std::move(value));
  }
  if (size() <= limit) return false;
  dropOldest();
  return true;
}

void ArchivedValues::dropOldest() {
  if (empty()) return;
  values_[dropped_++].value.reset();
  if (dropped_ * 3 >= values_.size()) {
    values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(dropped_));
    dropped_ = 0;
  }
}
