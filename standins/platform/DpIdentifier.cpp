#include "DpIdentifier.hxx"

#include "DpIdValueList.hxx"

bool DpIdentifier::isNull() const {
  return *this == DpIdentifier();
}

bool operator==(const DpIdentifier& a, const DpIdentifier& b) {
  return a.system_ == b.system_ && a.dp_ == b.dp_ && a.element_ == b.element_ && a.config_ == b.config_ &&
         a.detail_ == b.detail_ && a.attribute_ == b.attribute_ && a.dpType_ == b.dpType_;
}

DpIdValueList::DpIdValueList(const DpIdValueList& other) {
  items_.reserve(other.items_.size());
  for (const Item& item : other.items_) appendItem(item.id, item.value.get());
}

DpIdValueList& DpIdValueList::operator=(const DpIdValueList& other) {
  if (this != &other) {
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
