// A small driver on the framework: a mapper that registers one counted hardware object
// per address with a transformation of 32-bit integers, a service and resources that
// record what reaches them into the test's `DriverLog`.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "DrvManager.hxx"
#include "DrvRsrce.hxx"
#include "DynVar.hxx"
#include "IntegerVar.hxx"

// Hardware objects alive, to see that the framework deletes what it made.
class CountedObject : public HWObject {
 public:
  // Counts live instances so a test can check that every hardware object the framework created was
  // deleted.
  CountedObject() { ++alive; }
  ~CountedObject() override { --alive; }
  // The clone is default-constructed, so it is counted too and copies no state from this object.
  HWObject* clone() const override { return new CountedObject; }
  static inline int alive = 0;
};

// Items are 32-bit integers. A list handed over whole is written as 1000 + its size.
class IntTransformation : public Transformation {
 public:
  IntTransformation() { ++alive; }
  ~IntTransformation() override { --alive; }

  // Writes one 32-bit item into the slot at subindex. For example, with subindex 2 it needs a
  // length of at least 12 and fills bytes 8 to 11. It returns false when the slot does not fit or
  // the value is neither a list nor an integer.
  bool toPeriph(char* buffer, uint16_t length, const Variable& value, uint16_t subindex) const override {
    int32_t item;
    // A list is recognised before the type tag is checked, so any DynVar becomes 1000 plus its
    // size, whatever its items are.
    if (const auto* list = dynamic_cast<const DynVar*>(&value)) {
      item = 1000 + static_cast<int32_t>(list->getNumberOfItems());
    } else if (value.isA() == INTEGER_VAR) {
      item = static_cast<const IntegerVar&>(value).getValue();
    } else {
      return false;
    }
    if ((subindex + 1u) * sizeof item > length) return false;
    memcpy(buffer + subindex * sizeof item, &item, sizeof item);
    return true;
  }
  using Transformation::toPeriph;
  // Reads the item at subindex into a newly allocated IntegerVar. An empty buffer gives 0, and a
  // slot past the length gives null.
  Variable* toVar(const char* buffer, uint16_t length, uint16_t subindex) const override {
    if (length == 0) return new IntegerVar(0);
    int32_t item;
    if ((subindex + 1u) * sizeof item > length) return nullptr;
    memcpy(&item, buffer + subindex * sizeof item, sizeof item);
    return new IntegerVar(item);
  }
  using Transformation::toVar;
  int itemSize() const override { return 4; }
  Transformation* clone() const override { return new IntTransformation; }

  static inline int alive = 0;
};

class IntMapper : public HWMapper {
 public:
  // Objects are shared by address: a second datapoint on the same address reuses the registered
  // object. The base registration runs with the transformation attached, which is taken off and
  // deleted if that registration fails. For an array of 3 children the object gets 3 elements and
  // a data length of 12.
  bool addDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr) override {
    DpElementType type;
    // The element type is read only to refuse an identifier the manager does not know.
    if (!Manager::getElementType(dpId, type)) return false;
    // The probe only carries the address for the lookup and is never registered.
    HWObject probe;
    probe.setAddress(confPtr->getAddress());
    HWObject* hw = findHWAddr(&probe);
    if (!hw) {
      hw = new CountedObject;
      hw->setAddress(confPtr->getAddress());
      hw->setType(confPtr->getTransformationType());
      addHWObject(hw);
    }
    confPtr->setTransform(new IntTransformation);
    if (!HWMapper::addDpPa(dpId, confPtr)) {
      delete confPtr->removeTransform();
      return false;
    }
    const uint16_t count = Manager::isArray(dpId) ? static_cast<uint16_t>(Manager::getNumberOfSons(dpId)) : 1;
    hw->setSubindex(confPtr->getSubindex());
    hw->setNumberOfElements(count);
    hw->setDlen(static_cast<uint16_t>(4 * count));
    return true;
  }
  bool clrDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr) override {
    // The transformation set in addDpPa is deleted before the base clears the address.
    delete confPtr->removeTransform();
    return HWMapper::clrDpPa(dpId, confPtr);
  }
};

// What the driver was told, and how it answers.
struct DriverLog {
  bool initializeResult = true;
  bool startResult = true;
  // Runs on each workProc if set, so a test can act from inside the driver loop.
  std::function<void()> onWorkProc;
  // Address and source type of each single query, in arrival order.
  std::vector<std::pair<CharString, ObjectSourceType>> queries;
  int generalQueries = 0;
  std::vector<uint32_t> redundancy;
  // Owns the values passed to hotLink2Internal.
  std::vector<std::unique_ptr<Variable>> hotlinks;
};

class FakeService : public HWService {
 public:
  explicit FakeService(DriverLog& log) : log_(log) {}
  bool initialize(int, char*[]) override { return log_.initializeResult; }
  bool start() override { return log_.startResult; }
  void workProc() override {
    if (log_.onWorkProc) log_.onWorkProc();
  }
  // Succeeds only when the mapper finds a registered object for objPtr.
  bool writeData(HWObject* objPtr) override { return DrvManager::getHWMapperPtr()->findHWAddr(objPtr) != nullptr; }
  void generalQuery(const DpIdentifier&, const Variable*) override { ++log_.generalQueries; }
  void singleQuery(HWObject* objPtr) override { log_.queries.emplace_back(objPtr->getAddress(), objPtr->getObjSrcType()); }
  void hotLink2Internal(const DpIdentifier&, Variable* value) override { log_.hotlinks.emplace_back(value); }
  void notifyDisableCommands(uint32_t value) override { log_.redundancy.push_back(value); }

 private:
  // The log is held by reference, so it must outlive the service.
  DriverLog& log_;
};

// Internal elements by name; each one is connected once resolved.
class FakeRsrce : public DrvRsrce {
 public:
  int getNumberOfDpNames() override { return static_cast<int>(names.size()); }
  const CharString& getDpName4Query(int index) override { return names.at(index); }
  // Every entry with this name gets the id, and an unknown name is ignored. The answer is always
  // true.
  bool setDpIdentifier(const CharString& name, const DpIdentifier& id) override {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) ids[i] = id;
    }
    return true;
  }
  // The post-decrement makes missingRounds set to 2 give false, false, then true.
  bool allIdsGot() override { return missingRounds-- <= 0; }
  // Every name is listed, including those still holding a null identifier.
  int getNumberOfIds2Connect() override { return static_cast<int>(names.size()); }
  const DpIdentifier& getId2Connect(int index) override { return ids.at(index); }
  int isInternalDpId(const DpIdentifier& id) override {
    for (const DpIdentifier& own : ids) {
      // Null ids are skipped so that unresolved names match nothing.
      if (!own.isNull() && own == id) return INTERNAL_DP_ID;
    }
    return 0;
  }
  // Takes ownership of each first value.
  void answer4DpId(const DpIdentifier&, Variable* value) override { firstValues.emplace_back(value); }

  // names and ids are read by the same index, and this keeps them the same length, with every id
  // null.
  void setNames(std::vector<CharString> internal) {
    names = std::move(internal);
    ids.assign(names.size(), DpIdentifier());
  }

  std::vector<CharString> names;
  std::vector<DpIdentifier> ids;
  int missingRounds = 0;  // rounds in which allIdsGot says false
  std::vector<std::unique_ptr<Variable>> firstValues;
};

class FakeManager : public DrvManager {
 public:
  explicit FakeManager(DriverLog& log) : log_(log) {}
  void install_HWMapper() override { hwMapper(new IntMapper); }
  void install_HWService() override { hwService(new FakeService(log_)); }
  // Each call gives a new counted object.
  HWObject* getHWObject() const override { return new CountedObject; }

 private:
  DriverLog& log_;
};
