#ifndef ZAVO_CLIENT_SIMDEVICES_H
#define ZAVO_CLIENT_SIMDEVICES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "SimHandle.h"
#include "SimHoldRecord.h"
#include "SimModel.h"
#include "SimBuckets.h"

class kivData;
class SimGenerator;
class SimValue;

// The simulated devices behind the library: their properties by name, each stepped on its
// schedule, and the handles subscribed to each. Its locks are its own, none held for long, and
// the library's lock is none of them:
// - the names (shared): looked up by opening handles, changed by the controls only;
// - the schedule: held while a chunk of due properties is taken or put back;
// - one lock per property (shared by a fixed share of them): its values and its subscribers.
// So a caller waits behind the stepping of one property at most, never behind a whole pass.
class SimDevices {
 public:
  // Told the updates of one step of a property, under the property's lock; posts them in order.
  using Publish = std::function<void(std::vector<SimUpdate>&)>;
  struct Found {
    SimModel::Found names;
    SimSource* source = nullptr;
  };

  SimDevices();
  SimDevices(const SimDevices&) = delete;
  SimDevices& operator=(const SimDevices&) = delete;

  // Adds a property (replacing one of that name) and its device when new.
  void addProperty(const std::string& device, const std::string& property, int64_t periodMs, int64_t startMs);
  // std::invalid_argument for an unknown property.
  void addTag(const std::string& device, const std::string& property, const std::string& tag, SimValue value,
              std::unique_ptr<SimGenerator> generator);
  // Takes over every device of `other`; a property of the same name is replaced.
  void merge(SimModel&& other);
  Found find(const std::string& device, const std::string& property);
  SimDevice* device(const std::string& name);
  size_t deviceCount();
  // The property's current data set; empty when unknown.
  kivData values(const std::string& device, const std::string& property);

  // The lock of the source's property: its values, its subscribers and their subscription state.
  std::mutex& lockOf(const SimSource* source);
  // Both with the property's lock held; a handle subscribed once only.
  void subscribe(const std::shared_ptr<SimHandle>& handle);
  void unsubscribe(SimHandle& handle);

  // Steps the properties due by `nowMs`, each as often as it is due but at most `maxSteps` times
  // (then its next step is a period after `nowMs`), a chunk of them at a time; the updates of a
  // connected device's property go to `publish` after each step.
  void step(int64_t nowMs, int maxSteps, const Publish& publish);
  // The holds of the stepping's locks since the last call.
  SimHolds holds() { return m_Holds.take(); }

 private:
  // A property's next step. A property replaced keeps its place (so the entry stays valid) but
  // not its instant: an entry whose instant is not the property's is stale.
  struct Due {
    int64_t ms;
    SimDevice* device;
    SimProperty* property;
    SimSource* source;
  };

  static constexpr size_t kStripes = 256;
  // Properties taken from the schedule at once.
  static constexpr size_t kChunk = 1024;

  // The property placed under the names' lock, scheduled and given its source.
  void place(const std::string& device, const std::string& name, SimProperty&& property);
  void stepOne(Due& due, int64_t nowMs, int maxSteps, const Publish& publish,
               std::vector<SimUpdate>& updates);

  std::shared_mutex m_NamesMutex;
  SimModel m_Model;
  // Node-based: a source stays where it is as others come.
  std::unordered_map<const SimProperty*, SimSource> m_Sources;
  std::mutex m_ScheduleMutex;
  // When the properties step next.
  SimBuckets<Due> m_Schedule;
  std::array<std::mutex, kStripes> m_Stripes;
  SimHoldRecord m_Holds;
};

#endif
