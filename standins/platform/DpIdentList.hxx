// Stand-in for the platform's list of datapoint identifiers (kept in order, copies).
#pragma once

#include <cstdint>
#include <vector>

#include "DpIdentifier.hxx"

class DpIdentList {
 public:
  void append(const DpIdentifier& id) { ids_.push_back(id); }
  uint32_t getNumberOfItems() const { return static_cast<uint32_t>(ids_.size()); }
  // The identifier at `index` (from 0), or null outside the list.
  const DpIdentifier* getAt(uint32_t index) const { return index < ids_.size() ? &ids_[index] : nullptr; }
  void clear() { ids_.clear(); }

 private:
  std::vector<DpIdentifier> ids_;
};
