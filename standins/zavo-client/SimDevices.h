#ifndef ZAVO_CLIENT_SIMDEVICES_H
#define ZAVO_CLIENT_SIMDEVICES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "SimBuckets.h"
#include "SimHandle.h"
#include "SimHoldRecord.h"
#include "SimModel.h"
#include "ZavoSim.h"

class kivData;
class SimGenerator;
class SimValue;

// The simulated devices behind the library: their properties by name, each stepped on its
// schedule, and the handles subscribed to each. Its locks are its own, none held for long, and
// the library's lock is none of them:
// - the names (shared): looked up by opening handles, changed by the controls only;
// - the properties added since the last pass (arrivals), taken over whole by the next;
// - one lock per property (SimSource): its values and its subscribers.
// The schedule itself is the stepping's alone.
// So a caller waits behind the stepping of its own property at most, never behind a pass.
class SimDevices {
 public:
  // Told the updates of a chunk of steps, in the order of the steps, under no lock; takes them
  // (leaving the vector empty) and posts them in order.
  using Publish = std::function<void(std::vector<SimUpdate>&)>;
  // The reply delay of the device of that name, in milliseconds.
  using DelayOf = std::function<int64_t(const std::string& device)>;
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

  // With the property's lock held; a handle subscribed once only. A subscription's first update
  // is pending until `takeFirst` (or the unsubscription).
  void subscribe(const std::shared_ptr<SimHandle>& handle);
  void unsubscribe(SimHandle& handle);
  // Ends the wait for the handle's first update: the value a step kept for it, or null (none was kept,
  // so the property holds it still, or the first update was taken already). With the property's lock held.
  static std::shared_ptr<const kivData> takeFirst(SimHandle& handle);

  // Steps the properties due by `nowMs`, each as often as it is due but at most `maxSteps` times
  // (then its next step is a period after `nowMs`), a chunk of them at a time; the updates of
  // connected devices' properties (whose subscribers were told so) go to `publish` after each
  // chunk, each due the device's reply delay after `nowMs` but not before what was posted for its
  // handle before. One caller at a time, the thread that changes `SimDevice::toldConnected`.
  void step(int64_t nowMs, int maxSteps, const DelayOf& delayOf, const Publish& publish);
  // The holds of the stepping's locks since the last call.
  SimHolds holds();
  // Takes the delivered updates (leaving the vector empty) and keeps their data sets that nobody
  // holds any more for later steps, so that an update allocates no data set of its own. On the
  // stepping's thread.
  void recycle(std::vector<SimUpdate>& delivered);

 private:
  // A property's next step. A property replaced keeps its place (so the entry stays valid) but
  // not its instant: an entry whose instant is not the property's is stale.
  struct Due {
    int64_t ms;
    SimDevice* device;
    SimProperty* property;
    SimSource* source;
  };

  // Properties taken from the schedule at once.
  static constexpr size_t kChunk = 1024;

  // The property placed under the names' lock, scheduled and given its source.
  void place(const std::string& device, const std::string& name, SimProperty&& property);
  void stepOne(Due& due, int64_t nowMs, int maxSteps, const DelayOf& delayOf,
               std::vector<SimUpdate>& updates);
  // Before the property steps: its current values for the subscribers whose first update is
  // still to come, which is to bring them.
  static void keepFirsts(SimSource& source, const SimProperty& property);
  // A data set of the property's current values, refilled from the spares when one is left.
  std::shared_ptr<const kivData> dataOf(const SimProperty& property);

  std::shared_mutex m_NamesMutex;
  SimModel m_Model;
  // Node-based: a source (and its lock) stays where it is as others come.
  std::unordered_map<const SimProperty*, SimSource> m_Sources;
  // Properties added so far; under the names' lock.
  uint64_t m_Added = 0;
  std::mutex m_ArrivalsMutex;
  SimBuckets<Due> m_Arrivals;
  SimHoldRecord m_ArrivalHolds;
  // When the properties step next, the chunk stepped and its updates: the stepping's alone, kept
  // from pass to pass, so that a pass allocates nothing large (see SimBuckets).
  SimBuckets<Due> m_Schedule;
  std::vector<Due> m_Due;
  std::vector<SimUpdate> m_Updates;
  // Data sets of delivered updates, for `dataOf`; at most a chunk's worth.
  std::vector<std::shared_ptr<kivData>> m_SpareData;
  SimHoldRecord m_PropertyHolds;
};

#endif
