// What the framework keeps for one driver manager and the steps of its run (see
// DrvManager.hxx). Internal to the stand-in.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AddressIndex.hxx"
#include "DpElementType.hxx"
#include "DriverPlatform.hxx"
#include "DrvLinks.hxx"
#include "DrvRsrce.hxx"
#include "HWMapper.hxx"
#include "HWService.hxx"

class DrvManager;

class DrvFramework {
 public:
  DrvFramework(DrvManager& manager, const std::atomic<bool>& stop);
  DrvFramework(const DrvFramework&) = delete;
  DrvFramework& operator=(const DrvFramework&) = delete;
  ~DrvFramework();

  void installMapper(HWMapper* mapper);
  void installService(HWService* service);
  HWMapper* mapper() const { return mapper_.get(); }
  void setSmoothMode(int32_t mode) { smoothMode_ = mode; }

  // Start-up up to and with `start`; false when the program is to end.
  bool startUp(int argc, char* argv[]);
  void mainLoop();
  void stopService();

  bool toDp(const HWObject& data, const HWObject& address);

  // From the links, inside `Manager::dispatch`.
  void firstValue(const DpIdentifier& id, const Variable* value);
  void laterValue(const DpIdentifier& id, const Variable* value);
  void outputChanged(const DpIdentifier& id, const Variable* value);
  void connectFailed(const CharString& reason);

 private:
  // A configuration the driver accepted.
  struct Active {
    CharString element;
    DpIdentifier dpId;
    std::unique_ptr<PeriphAddr> conf;
    uint32_t pollMs;
    // The mapper's table version at which the configuration was last found entered (0: not
    // yet): asked on every value, the table's look-up is made once per change of the table.
    mutable uint64_t enteredAt = 0;
  };
  // Whether the mapper has the configuration in its table.
  bool isEntered(const Active& active) const;

  bool connectManager();
  void addConfig(const AddressConfig& config);
  void removeElement(const CharString& element);
  // Takes the configuration out of `byAddress_` before it goes.
  void unindex(const Active& active);
  bool resolveNames();
  void connectInternals();
  void connectOutput(const DpIdentifier& id);
  void disconnectOutput(const DpIdentifier& id);
  void disconnectInternals();
  bool isOutputConnected(const DpIdentifier& id) const;

  void turn();
  void applyConfigChanges();
  void pollDueGroups();
  void query(const CharString& address, ObjectSourceType source);
  void actOnTriggers();

  // The accepted configurations that `wanted` takes and the framework's table
  // holds, in order. A template, not a function object: it runs for every
  // configuration on every output change.
  template <class Wanted>
  std::vector<const Active*> served(const Wanted& wanted) const;
  bool deliver(const HWObject& data, const Active& active);
  // False when the platform refused the value.
  bool write(const DpIdentifier& id, DpElementType type, const Variable& value, const TimeVar& time);
  void writeOutput(const Active& active, const Variable& value);

  DrvManager& manager_;
  const std::atomic<bool>& stop_;
  DrvRsrce* rsrc_ = nullptr;
  std::unique_ptr<DrvRsrce> ownRsrc_;
  // Declared so that the configurations go first, then the mapper, then the service.
  std::unique_ptr<HWService> service_;
  std::unique_ptr<HWMapper> mapper_;
  // A list, so that the index below keeps pointing at the same entries.
  std::list<Active> configs_;
  // The accepted configurations by address text, in the order accepted: a value's
  // look-up does not grow with the number of addresses.
  AddressIndex<const Active*> byAddress_;
  std::map<uint32_t, int64_t> pollDue_;  // poll period -> next due, platform ms
  InternalLink internalLink_;
  std::vector<DpIdentifier> internalIds_;  // connected
  OutputLink outputLink_;
  std::vector<DpIdentifier> outputIds_;
  std::shared_ptr<Echoes> echoes_;
  int32_t smoothMode_ = 1;
  uint64_t turns_ = 0;
};

// Directions 1 (output) and 5 (input and output).
bool isOutputDirection(uint8_t direction);
// The framework's report to the platform's error handler.
void reportDriverError(const CharString& where, const CharString& what);
