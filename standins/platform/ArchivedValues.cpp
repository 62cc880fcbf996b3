#include "ArchivedValues.hxx"

#include <algorithm>
#include <utility>

namespace {

const std::vector<ArchivedValue>& none() {
  static const auto* empty = new std::vector<ArchivedValue>;
  return *empty;
}

}  // namespace

ArchivedValues::ArchivedValues(const ArchivedValues& other)
    : state_(other.state_ ? std::make_unique<State>(*other.state_) : nullptr) {}

ArchivedValues& ArchivedValues::operator=(const ArchivedValues& other) {
  // Copied first: assigning an archive to itself keeps it.
  ArchivedValues copy(other);
  state_ = std::move(copy.state_);
  return *this;
}

ArchivedValues::const_iterator ArchivedValues::begin() const {
  return state_ ? state_->values.cbegin() + static_cast<std::ptrdiff_t>(state_->dropped) : none().cbegin();
}

ArchivedValues::const_iterator ArchivedValues::end() const {
  return state_ ? state_->values.cend() : none().cend();
}

bool ArchivedValues::insert(ArchivedValue value, size_t limit) {
  if (!state_) state_ = std::make_unique<State>();
  std::vector<ArchivedValue>& values = state_->values;
  const int64_t ms = value.time.toMilliSeconds();
  if (empty() || values.back().time.toMilliSeconds() <= ms) {
    // In time order, as values mostly come: no search through an element's values, which at
    // the archive's bound can be all in the archive.
    values.push_back(std::move(value));
  } else {
    const auto after = std::upper_bound(begin(), end(), ms, [](int64_t time, const ArchivedValue& entry) {
      return time < entry.time.toMilliSeconds();
    });
    values.insert(after, std::move(value));
  }
  if (size() <= limit) return false;
  dropOldest();
  return true;
}

void ArchivedValues::dropOldest() {
  if (empty()) return;
  std::vector<ArchivedValue>& values = state_->values;
  size_t& dropped = state_->dropped;
  values[dropped++].value.reset();
  if (dropped * 3 >= values.size()) {
    values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(dropped));
    dropped = 0;
  }
}
