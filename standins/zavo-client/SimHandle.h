#ifndef ZAVO_CLIENT_SIMHANDLE_H
#define ZAVO_CLIENT_SIMHANDLE_H

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "SimModel.h"

class kivData;
class kivDeviceHandle;
class kivReplyHandler;
struct SimHandle;

// What the library keeps per property beside the model: the property's lock, over its values,
// its subscribers and their subscription state, and the handles subscribed to it, in the order
// they were opened.
struct SimSource {
  // The property's place in the order of adding (from 1), kept when it is replaced: of the
  // properties due at one instant, the earlier steps first. Set before it is scheduled.
  uint64_t added = 0;
  std::mutex mutex;
  std::vector<std::shared_ptr<SimHandle>> subscribers;
  // Subscribers whose first update is still to come (see SimHandle::firstPending).
  uint32_t firstsPending = 0;
};

// An open handle as the library keeps it. Deliveries hold it, so that one made before the handle
// closed finds it closed instead of gone.
struct SimHandle {
  uint64_t id = 0;
  // What it was opened on, with the names as the model keeps them: devices and properties are
  // never removed, so a delivery copies no name.
  const std::string* deviceName = nullptr;
  SimDevice* device = nullptr;
  const std::string* propertyName = nullptr;
  SimProperty* property = nullptr;
  SimSource* source = nullptr;
  std::string cycle;
  kivReplyHandler* reply = nullptr;
  kivDeviceHandle* handle = nullptr;
  std::atomic<bool> open{true};
  std::atomic<bool> subscribed{false};
  // Counts its subscriptions: an update of one ended before it was due is dropped, also when the
  // handle subscribed again meanwhile. Changed under the property's lock.
  std::atomic<uint32_t> subscription{0};
  // Guarded by the property's lock; side by side, as a step reads them for every subscriber.
  bool onChange = false;
  // Subscribed, its first update not yet delivered. That update reads the value when it runs, unless
  // a step came first: the step keeps the value of the subscription for it beforehand (firstData).
  bool firstPending = false;
  std::optional<uint64_t> lastVersion;
  // The instant of the latest update posted for it: a later one is never due earlier, so the
  // subscriber is told the values in the order they were made, whatever the reply delay did
  // meanwhile or however far time moved during a pass.
  int64_t lastDueMs = INT64_MIN;
  std::shared_ptr<const kivData> firstData;
};

// One step's data set for one subscription of a handle, and when it is due.
struct SimUpdate {
  std::shared_ptr<SimHandle> handle;
  std::shared_ptr<const kivData> data;
  int64_t dueMs = 0;
  uint32_t subscription = 0;
};

#endif
