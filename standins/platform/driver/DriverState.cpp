/*
 * Keeps one process-wide store behind a single mutex. One side fills it with configuration
 * changes, triggers and limits, and the framework drains them each turn through the take methods.
 * The framework also appends hook names and call records into rings that are read back in order.
 * The take methods swap a list out or exchange a flag, so each queued item or request is handed
 * over once, and a later take sees only what came after. reset returns every field but the mutex
 * to its initial value, while clearRecords empties only the four record rings.
 */
#include "DriverState.hxx"

#include <algorithm>
#include <utility>

namespace {
// Swaps the contents out and leaves the list empty, so the caller gets everything queued so far
// and the next take starts from nothing. Callers hold mutex_, so nothing can be added between the
// swap and the return.
template <class T>
std::vector<T> taken(std::vector<T>& list) {
  std::vector<T> result;
  result.swap(list);
  return result;
}
}  // namespace

// A function-local static, built on the first call, so every caller shares the same instance.
DriverState& driverState() {
  static DriverState instance;
  return instance;
}

void DriverState::reset() {
  std::lock_guard<std::mutex> lock(mutex_);
  added_.clear();
  removed_.clear();
  addressFile_ = CharString();
  refused_.clear();
  singleQueries_.clear();
  generalQuery_ = false;
  redundancy_ = 0;
  redundancyChanged_ = false;
  signals_.clear();
  // A null callback means turn() calls nothing between turns.
  betweenTurns_ = nullptr;
  turnLimit_ = 0;
  runTime_ = 0;
  keepRecords_ = true;
  hooks_.clear();
  toDp_.clear();
  toPeriph_.clear();
  writeData_.clear();
}

void DriverState::addAddress(const AddressConfig& config) {
  std::lock_guard<std::mutex> lock(mutex_);
  added_.push_back(config);
}

// Drops every pending add for this element, so an add followed by a remove in the same turn never
// reaches the mapper. The remove is still queued in case the element was accepted in an earlier
// turn; for example, addAddress(A) then removeAddress(A) leaves added_ without A and removed_
// holding A.
void DriverState::removeAddress(const CharString& element) {
  std::lock_guard<std::mutex> lock(mutex_);
  added_.erase(std::remove_if(added_.begin(), added_.end(),
                              [&](const AddressConfig& config) { return config.element == element; }),
               added_.end());
  removed_.push_back(element);
}

std::vector<AddressConfig> DriverState::takeAddedAddresses() {
  std::lock_guard<std::mutex> lock(mutex_);
  return taken(added_);
}

std::vector<CharString> DriverState::takeRemovedElements() {
  std::lock_guard<std::mutex> lock(mutex_);
  return taken(removed_);
}

void DriverState::setAddressFile(const CharString& path) {
  std::lock_guard<std::mutex> lock(mutex_);
  addressFile_ = path;
}

CharString DriverState::addressFile() {
  std::lock_guard<std::mutex> lock(mutex_);
  return addressFile_;
}

// Keyed by the address object's pointer. The framework marks it just before addDpPa and forgets it
// just after, so the mark holds only during that one call.
void DriverState::markRefused(const PeriphAddr* conf) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_.insert(conf);
}

void DriverState::forgetRefused(const PeriphAddr* conf) {
  std::lock_guard<std::mutex> lock(mutex_);
  refused_.erase(conf);
}

bool DriverState::refusesBaseAddDpPa(const PeriphAddr* conf) {
  std::lock_guard<std::mutex> lock(mutex_);
  return refused_.count(conf) > 0;
}

void DriverState::singleQuery(const CharString& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  singleQueries_.push_back(address);
}

std::vector<CharString> DriverState::takeSingleQueries() {
  std::lock_guard<std::mutex> lock(mutex_);
  return taken(singleQueries_);
}

void DriverState::generalQuery() {
  std::lock_guard<std::mutex> lock(mutex_);
  generalQuery_ = true;
}

bool DriverState::takeGeneralQuery() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns the old flag and clears it, so several generalQuery calls between two takes become a
  // single request.
  return std::exchange(generalQuery_, false);
}

void DriverState::setRedundancy(uint32_t value) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Setting the current value again queues nothing. A change and a change back before a take still
  // leave the flag set: with 0, then set 1, then set 0, the take returns 0.
  if (value == redundancy_) return;
  redundancy_ = value;
  redundancyChanged_ = true;
}

std::optional<uint32_t> DriverState::takeRedundancyChange() {
  std::lock_guard<std::mutex> lock(mutex_);
  // nullopt when nothing changed since the last take; otherwise the latest value, and the flag is
  // cleared.
  if (!std::exchange(redundancyChanged_, false)) return std::nullopt;
  return redundancy_;
}

void DriverState::raiseSignal(int sig) {
  std::lock_guard<std::mutex> lock(mutex_);
  signals_.push_back(sig);
}

std::vector<int> DriverState::takeSignals() {
  std::lock_guard<std::mutex> lock(mutex_);
  return taken(signals_);
}

void DriverState::setBetweenTurns(DriverPlatform::TurnCallback callback) {
  std::lock_guard<std::mutex> lock(mutex_);
  betweenTurns_ = std::move(callback);
}

DriverPlatform::TurnCallback DriverState::betweenTurns() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Returns a copy, so the caller can run the callback after the lock is released.
  return betweenTurns_;
}

void DriverState::stopAfterTurns(uint64_t turns) {
  std::lock_guard<std::mutex> lock(mutex_);
  turnLimit_ = turns;
}

uint64_t DriverState::turnLimit() {
  std::lock_guard<std::mutex> lock(mutex_);
  return turnLimit_;
}

void DriverState::setRunTime(int64_t ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  runTime_ = ms;
}

int64_t DriverState::runTime() {
  std::lock_guard<std::mutex> lock(mutex_);
  return runTime_;
}

void DriverState::recordHook(const char* name) {
  // keepRecords_ is atomic and is read before locking, so a disabled record call never touches the
  // mutex.
  if (!keepRecords_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  hooks_.add(name);
}

void DriverState::recordToDp(ToDpRecord record) {
  if (!keepRecords_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  toDp_.add(std::move(record));
}

void DriverState::recordToPeriph(ToPeriphRecord record) {
  if (!keepRecords_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  toPeriph_.add(std::move(record));
}

void DriverState::recordWriteData(WriteDataRecord record) {
  if (!keepRecords_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  writeData_.add(std::move(record));
}

std::vector<std::string> DriverState::hookCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return hooks_.inOrder();
}

std::vector<ToDpRecord> DriverState::toDpCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return toDp_.inOrder();
}

std::vector<ToPeriphRecord> DriverState::toPeriphCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return toPeriph_.inOrder();
}

std::vector<WriteDataRecord> DriverState::writeDataCalls() {
  std::lock_guard<std::mutex> lock(mutex_);
  return writeData_.inOrder();
}

void DriverState::keepRecords(bool keep) {
  keepRecords_ = keep;
}

// Leaves the queues, the limits and the keepRecords flag as they are.
void DriverState::clearRecords() {
  std::lock_guard<std::mutex> lock(mutex_);
  hooks_.clear();
  toDp_.clear();
  toPeriph_.clear();
  writeData_.clear();
}
