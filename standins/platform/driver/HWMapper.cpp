#include "HWMapper.hxx"

#include <algorithm>

#include "DriverState.hxx"

HWMapper::~HWMapper() = default;

bool HWMapper::addDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr) {
  if (!confPtr || driverState().refusesBaseAddDpPa(confPtr)) return false;
  configs_.push_back(Config{dpId, confPtr});
  ++entered_[confPtr];
  return true;
}

bool HWMapper::clrDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr) {
  const auto entered = std::find_if(configs_.begin(), configs_.end(), [&](const Config& config) {
    return config.conf == confPtr && config.dpId == dpId;
  });
  if (entered == configs_.end()) return false;
  configs_.erase(entered);
  const auto count = entered_.find(confPtr);
  if (--count->second == 0) entered_.erase(count);
  return true;
}

HWObject* HWMapper::findHWAddr(const HWObject* object) const {
  if (!object) return nullptr;
  const std::vector<HWObject*>* found = byAddress_.find(object->getAddress().str());
  return found == nullptr ? nullptr : found->front();
}

bool HWMapper::addHWObject(HWObject* object) {
  if (!object) return false;
  objects_.emplace_back(object);
  byAddress_.add(object->getAddress().str(), object);
  return true;
}

bool HWMapper::clrHWObject(HWObject* object) {
  const auto found = std::find_if(objects_.begin(), objects_.end(),
                                  [object](const auto& registered) { return registered.get() == object; });
  if (found == objects_.end()) return false;
  found->release();
  objects_.erase(found);
  byAddress_.remove(object->getAddress().str(), object);
  return true;
}
