// Stand-in for the platform's list of identifier/value pairs of a multi-element set.
//
// Ownership: `appendItem` copies the value; the caller keeps (and deletes) its own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DpIdentifier.hxx"
#include "Variable.hxx"

class DpIdValueList {
 public:
  DpIdValueList() = default;
  DpIdValueList(const DpIdValueList& other);
  DpIdValueList& operator=(const DpIdValueList& other);
  DpIdValueList(DpIdValueList&&) noexcept = default;
  DpIdValueList& operator=(DpIdValueList&&) noexcept = default;

  // Appends the identifier and a copy of the value; false (nothing appended) for a
  // null value.
  bool appendItem(const DpIdentifier& id, const Variable* value);
  uint32_t getNumberOfItems() const { return static_cast<uint32_t>(items_.size()); }
  // Identifier and value at `index` (from 0); null outside the list.
  const DpIdentifier* getIdAt(uint32_t index) const;
  const Variable* getValueAt(uint32_t index) const;

 private:
  struct Item {
    DpIdentifier id;
    std::unique_ptr<Variable> value;
  };
  std::vector<Item> items_;
};
