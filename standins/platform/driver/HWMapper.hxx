// Stand-in for the driver framework's hardware mapper: the framework's table of the
// address configurations it serves and of the driver's registered hardware objects.
//
// Drivers derive from it and extend `addDpPa` and `clrDpPa`; the base parts enter
// and remove the configuration in the framework's table, which is what makes the
// framework deliver its values. Registered hardware objects belong to the mapper.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "AddressIndex.hxx"
#include "DpIdentifier.hxx"
#include "HWObject.hxx"
#include "OneOrMore.hxx"
#include "PeriphAddr.hxx"

class HWMapper {
 public:
  // One configuration in the framework's table; the framework owns the address object.
  struct Config {
    DpIdentifier dpId;
    PeriphAddr* conf;
  };

  HWMapper() = default;
  HWMapper(const HWMapper&) = delete;
  HWMapper& operator=(const HWMapper&) = delete;
  // Deletes the registered hardware objects.
  virtual ~HWMapper();

  // Enters the configuration; false when it is null or the framework refuses it.
  virtual bool addDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr);
  // Removes the configuration; false when it was not entered.
  virtual bool clrDpPa(const DpIdentifier& dpId, PeriphAddr* confPtr);

  // The registered object with the address text of `object`, or null; the first
  // registered when several have it. Registered objects keep their address text.
  HWObject* findHWAddr(const HWObject* object) const;
  // Registers `object` and takes it over; false (nothing taken) for null.
  bool addHWObject(HWObject* object);
  // Removes `object` from the register without deleting it; the caller owns it then.
  // False when it was not registered.
  bool clrHWObject(HWObject* object);
  uint32_t getNumberOfHWObjects() const { return static_cast<uint32_t>(objects_.size()); }

  // The framework's table, in the order entered.
  const std::list<Config>& getConfigs() const { return configs_; }
  // Whether the configuration is in the framework's table.
  bool isEntered(const PeriphAddr* confPtr) const { return entered_.count(confPtr) > 0; }
  // Changes with every change of the table, never to a number this or another mapper had
  // (never 0), so that an answer of `isEntered` can be kept until the next change.
  uint64_t tableVersion() const { return tableVersion_; }

 private:
  friend class DrvFramework;
  static uint64_t nextTableVersion();
  // Room for that many configurations and objects, when the framework knows them ahead.
  void reserve(size_t configs);

  // The registered objects, by themselves: removing one does not grow with their number.
  std::unordered_map<const HWObject*, std::unique_ptr<HWObject>> objects_;
  // The registered objects by address text, in registration order: a look-up does
  // not grow with the number of addresses.
  AddressIndex<HWObject*> byAddress_;
  std::list<Config> configs_;
  // Each configuration's entries in the table, oldest first: the framework asks on
  // every value, and a removal does not grow with the table.
  std::unordered_map<const PeriphAddr*, OneOrMore<std::list<Config>::iterator>> entered_;
  uint64_t tableVersion_ = nextTableVersion();
};
