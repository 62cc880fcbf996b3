// The framework's value roads: values of `toDp` to the store, and changes of output
// elements through `toPeriph` to `writeData`.
#include <algorithm>

#include "DriverState.hxx"
#include "DrvFramework.hxx"
#include "DrvManager.hxx"
#include "DynVar.hxx"
#include "Platform.hxx"
#include "PlatformClock.hxx"

namespace {

// Dynamic and array elements take a list of items.
bool takesList(DpElementType type) {
  return type >= DPELEMENT_DYNCHAR && type <= DPELEMENT_TIMEARRAY;
}

// The items 0 ... count - 1 of the buffer appended into one list (an item that converts
// to a list gives its items), or the item at `subindex`; null when one does not convert.
std::unique_ptr<Variable> valueOf(const Transformation& transformation, const HWObject& data, DpElementType type,
                                  uint16_t subindex) {
  const char* buffer = data.getData();
  const uint16_t length = buffer ? data.getDlen() : 0;
  if (!takesList(type)) return std::unique_ptr<Variable>(transformation.toVar(buffer, length, subindex));
  auto list = std::make_unique<DynVar>(NOTYPE_VAR);
  for (uint16_t i = 0; i < data.getNumberOfElements(); ++i) {
    std::unique_ptr<Variable> item(transformation.toVar(buffer, length, i));
    if (!item) return nullptr;
    const auto* items = dynamic_cast<const DynVar*>(item.get());
    if (!items) {
      list->append(item.release());
      continue;
    }
    for (uint32_t j = 0; j < items->getNumberOfItems(); ++j) list->append(*items->getAt(j));
  }
  return list;
}

bool toPeriph(const Transformation& transformation, char* buffer, uint16_t length, const CharString& address,
              const Variable& value, uint16_t subindex) {
  const bool converted = transformation.toPeriph(buffer, length, value, subindex);
  driverState().recordToPeriph(
      ToPeriphRecord{address, subindex, std::shared_ptr<const Variable>(value.clone()), converted});
  return converted;
}

// An array element son by son, any other element once with the whole value.
bool convertOutput(const Transformation& transformation, char* buffer, uint16_t length, const CharString& address,
                   const DpIdentifier& id, const Variable& value) {
  const auto* sons = dynamic_cast<const DynVar*>(&value);
  if (!sons || !Manager::isArray(id)) return toPeriph(transformation, buffer, length, address, value, 0);
  for (uint32_t i = 0; i < sons->getNumberOfItems() && i <= UINT16_MAX; ++i) {
    if (!toPeriph(transformation, buffer, length, address, *sons->getAt(i), static_cast<uint16_t>(i))) {
      return false;
    }
  }
  return true;
}

}  // namespace

template <class Wanted>
std::vector<const DrvFramework::Active*> DrvFramework::served(const Wanted& wanted) const {
  std::vector<const Active*> result;
  for (const Active& active : configs_) {
    if (wanted(active) && mapper_->isEntered(active.conf.get())) result.push_back(&active);
  }
  return result;
}

bool DrvFramework::isEntered(const Active& active) const {
  const uint64_t version = mapper_->tableVersion();
  if (active.enteredAt == version) return true;
  if (!mapper_->isEntered(active.conf.get())) return false;
  active.enteredAt = version;
  return true;
}

bool DrvFramework::toDp(const HWObject& data, const HWObject& address) {
  if (!mapper_) return false;
  bool found = false;
  bool delivered = true;
  // Configurations change only between turns, never while a value is delivered.
  byAddress_.visit(address.getAddress().str(), [&](const Active* active) {
    if (!isEntered(*active)) return;
    found = true;
    delivered = deliver(data, *active) && delivered;
  });
  return found && delivered;
}

bool DrvFramework::deliver(const HWObject& data, const Active& active) {
  const Transformation* transformation = active.conf->getTransform();
  DpElementType type;
  if (!transformation || !Manager::getElementType(active.dpId, type)) return false;
  const TimeVar time = data.getOrgTime() == TimeVar() ? PlatformClock::now() : data.getOrgTime();
  // The element's status takes the object's bits, not their companions.
  const uint64_t status = (data.getStatus() & HWObject::StatusBits(UINT64_MAX)).to_ullong();
  if (data.isSbit(HWObject::INVALID_BIT)) {
    driverState().recordToDp(ToDpRecord{active.dpId, nullptr, data.getStatus(), time, smoothMode_});
    Platform::setStatus(active.dpId, status);
    return true;
  }
  const std::unique_ptr<Transformation> copy(transformation->clone());
  if (!copy) return false;
  std::unique_ptr<Variable> made = valueOf(*copy, data, type, active.conf->getSubindex());
  if (!made) return false;
  // The record shares the value written: the platform copies what it takes. Without
  // records the value is not shared, which spares a value its share's allocation.
  const std::shared_ptr<const Variable> recorded(driverState().keepsRecords() ? std::move(made) : nullptr);
  if (recorded) driverState().recordToDp(ToDpRecord{active.dpId, recorded, data.getStatus(), time, smoothMode_});
  if (write(active.dpId, type, recorded ? *recorded : *made, time)) Platform::setStatus(active.dpId, status);
  return true;
}

bool DrvFramework::write(const DpIdentifier& id, DpElementType type, const Variable& value, const TimeVar& time) {
  // A write of an element with an output connection comes back as its hotlink, with
  // the value as the element holds it; that hotlink is then no output value.
  std::shared_ptr<const Variable> echo;
  std::unique_ptr<EchoGuard> guard;
  if (isOutputConnected(id)) echo = DpStore::converted(value, valueTypeOf(type));
  if (echo) {
    guard = std::make_unique<EchoGuard>(echoes_, id, echo);
    echoes_->expect(id, echo);
  }
  const bool owned = guard != nullptr;
  if (Manager::dpSetTimed(time, id, value, Manager::eventId, guard.get(), owned)) {
    guard.release();  // the platform owns it now
    return true;
  }
  if (echo) echoes_->consume(id, *echo);
  reportDriverError("DrvManager::toDp", "value refused by the platform");
  return false;
}

void DrvFramework::outputChanged(const DpIdentifier& id, const Variable* value) {
  if (!value || echoes_->consume(id, *value)) return;
  const auto output = [&id](const Active& a) { return a.dpId == id && isOutputDirection(a.conf->getDirection()); };
  for (const Active* active : served(output)) writeOutput(*active, *value);
}

void DrvFramework::writeOutput(const Active& active, const Variable& value) {
  const PeriphAddr& conf = *active.conf;
  const Transformation* transformation = conf.getTransform();
  const std::unique_ptr<Transformation> copy(transformation ? transformation->clone() : nullptr);
  if (!copy) {
    reportDriverError("DrvManager::writeData", conf.getAddress() + " - no transformation");
    return;
  }
  HWObject probe;
  probe.setAddress(conf.getAddress());
  const HWObject* registered = mapper_->findHWAddr(&probe);
  driverState().recordHook("getHWObject");
  const std::unique_ptr<HWObject> object(manager_.getHWObject());
  if (!object) return;
  object->setAddress(conf.getAddress());
  if (registered) {
    object->setType(registered->getType());
    object->setSubindex(registered->getSubindex());
    object->setNumberOfElements(registered->getNumberOfElements());
    object->setDlen(registered->getDlen());
  } else {
    object->setSubindex(conf.getSubindex());
    object->setNumberOfElements(1);
    object->setDlen(static_cast<uint16_t>(std::clamp(copy->itemSize(), 0, int{UINT16_MAX})));
  }
  // Wide enough for a reference to a value holder whatever the item size.
  const size_t size = std::max<size_t>(object->getDlen(), sizeof(void*));
  object->setData(new char[size]());
  if (!convertOutput(*copy, object->getData(), object->getDlen(), conf.getAddress(), active.dpId, value)) {
    reportDriverError("DrvManager::writeData", conf.getAddress() + " - value not converted");
    return;
  }
  WriteDataRecord record{object->getAddress(),         object->getType(), object->getSubindex(),
                         object->getNumberOfElements(), object->getDlen(),  {},
                         false};
  record.data.assign(object->getData(), object->getData() + object->getDlen());
  driverState().recordHook("writeData");
  const bool written = service_->writeData(object.get());
  record.written = written;
  driverState().recordWriteData(std::move(record));
  if (!written) reportDriverError("DrvManager::writeData", conf.getAddress() + " - value not written");
}
