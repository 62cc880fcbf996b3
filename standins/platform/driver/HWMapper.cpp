/*
 * Keeps the framework's table as a list of configurations, indexed per address object by iterators
 * into that list, and keeps the registered hardware objects both by pointer, which owns them, and
 * by address text. Every entry or removal of a configuration takes a fresh table version, so
 * answers cached against the old version stop counting.
 */
#include "HWMapper.hxx"

#include <algorithm>
#include <atomic>

#include "DriverState.hxx"

HWMapper::~HWMapper() = default;

uint64_t HWMapper::nextTableVersion() {
  // Shared by every mapper and atomic, so no two mappers or table changes get the same version;
  // the first one handed out is 1, so no version is 0.
  static std::atomic<uint64_t> last{0};
  return ++last;
}

bool HWMapper::addDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr) {
  if (!confPtr || driverState().refusesBaseAddDpPa(confPtr)) return false;
  configs_.push_back(Config{dpId, confPtr});
  // List iterators stay valid while other entries come and go, so the index can hold them.
  const auto entry = std::prev(configs_.end());
  const auto [entries, made] = entered_.try_emplace(confPtr, entry);
  if (!made) entries->second.push_back(entry);
  tableVersion_ = nextTableVersion();
  return true;
}

bool HWMapper::clrDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr) {
  const auto entries = entered_.find(confPtr);
  if (entries == entered_.end()) return false;
  OneOrMore<std::list<Config>::iterator>& of = entries->second;
  const auto isEntry = [&](const std::list<Config>::iterator& config) { return config->dpId == dpId; };
  const std::list<Config>::iterator* found = of.find(isEntry);
  if (found == nullptr) return false;
  const std::list<Config>::iterator entry = *found;
  // OneOrMore cannot drop its last entry, so a sole entry goes with its slot.
  if (of.size() == 1) {
    entered_.erase(entries);
  } else {
    of.remove(isEntry);
  }
  configs_.erase(entry);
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
  // Released first, so erasing the map slot does not delete the object the caller now owns.
  found->second.release();
  objects_.erase(found);
  byAddress_.remove(object->getAddress().str(), object);
  return true;
}
