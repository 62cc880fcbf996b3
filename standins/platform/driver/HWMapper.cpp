#include "HWMapper.hxx"

#include <algorithm>
#include <atomic>

#include "DriverState.hxx"

HWMapper::~HWMapper() = default;

uint64_t HWMapper::nextTableVersion() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

bool HWMapper::addDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr) {
  if (!confPtr || driverState().refusesBaseAddDpPa(confPtr)) return false;
  configs_.push_back(Config{dpId, confPtr});
  entered_[confPtr].push_back(std::prev(configs_.end()));
  tableVersion_ = nextTableVersion();
  return true;
}

bool HWMapper::clrDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr) {
  const auto entries = entered_.find(confPtr);
  if (entries == entered_.end()) return false;
  std::vector<std::list<Config>::iterator>& of = entries->second;
  const auto entry =
      std::find_if(of.begin(), of.end(), [&](const auto& config) { return config->dpId == dpId; });
  if (entry == of.end()) return false;
  configs_.erase(*entry);
  of.erase(entry);
  if (of.empty()) entered_.erase(entries);
  tableVersion_ = nextTableVersion();
  return true;
}

void HWMapper::reserve(size_t configs) {
  objects_.reserve(configs);
  byAddress_.reserve(configs);
  entered_.reserve(configs);
}

HWObject* HWMapper::findHWAddr(const HWObject* object) const {
  if (!object) return nullptr;
  HWObject* const* found = byAddress_.first(object->getAddress().str());
  return found == nullptr ? nullptr : *found;
}

bool HWMapper::addHWObject(HWObject* object) {
  if (!object) return false;
  objects_.try_emplace(object, object);
  byAddress_.add(object->getAddress().str(), object);
  return true;
}

bool HWMapper::clrHWObject(HWObject* object) {
  const auto found = objects_.find(object);
  if (found == objects_.end()) return false;
  found->second.release();
  objects_.erase(found);
  byAddress_.remove(object->getAddress().str(), object);
  return true;
}
