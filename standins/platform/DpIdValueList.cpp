/*
 * Keeps identifier/value pairs in order, each value a clone the list owns. Copying clones every
 * value again, and copy assignment builds the whole copy first, then moves it in.
 */
#include "DpIdValueList.hxx"

#include <utility>

DpIdValueList::DpIdValueList(const DpIdValueList& other) {
  items_.reserve(other.items_.size());
  for (const Item& item : other.items_) appendItem(item.id, item.value.get());
}

DpIdValueList& DpIdValueList::operator=(const DpIdValueList& other) {
  if (this != &other) {
    // The copy is complete before it replaces anything, so a self-assignment or a copy that stops
    // midway never touches this list.
    DpIdValueList copy(other);
    *this = std::move(copy);
  }
  return *this;
}

bool DpIdValueList::appendItem(const DpIdentifier& id, const Variable* value) {
  if (!value) return false;
  items_.push_back(Item{id, std::unique_ptr<Variable>(value->clone())});
  return true;
}

const DpIdentifier* DpIdValueList::getIdAt(uint32_t index) const {
  return index < items_.size() ? &items_[index].id : nullptr;
}

const Variable* DpIdValueList::getValueAt(uint32_t index) const {
  return index < items_.size() ? items_[index].value.get() : nullptr;
}
