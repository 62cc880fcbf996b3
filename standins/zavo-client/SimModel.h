#ifndef ZAVO_CLIENT_SIMMODEL_H
#define ZAVO_CLIENT_SIMMODEL_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <queue>
#include <string>
#include <vector>

#include "SimProperty.h"

// One simulated device: its properties by name and whether it is connected.
struct SimDevice {
  bool connected = true;
  std::map<std::string, SimProperty> properties;
};

// The simulated devices by name, and when each property steps next.
class SimModel {
 public:
  // Told after each step: the device's name, the device, the property's name, the property.
  using Stepped =
      std::function<void(const std::string&, const SimDevice&, const std::string&, const SimProperty&)>;

  // Adds the property (replacing one of that name) and its device when new.
  SimProperty& addProperty(const std::string& device, const std::string& property, int64_t periodMs,
                           int64_t startMs);
  SimDevice* device(const std::string& name);
  // The device with its name as kept here; null for an unknown one.
  std::pair<const std::string, SimDevice>* entry(const std::string& name);
  SimProperty* property(const std::string& device, const std::string& property);
  // Takes over every device of `other`; a property of the same name is replaced.
  void merge(SimModel&& other);
  size_t deviceCount() const { return m_Devices.size(); }
  // Steps the properties due by `nowMs`, in the order of device and property names, each as
  // often as it is due but at most `maxSteps` times (then its next step is a period after
  // `nowMs`), telling `stepped` after each step. Looks at the properties due only.
  void stepDue(int64_t nowMs, int maxSteps, const Stepped& stepped);

 private:
  using DeviceAt = std::map<std::string, SimDevice>::iterator;
  using PropertyAt = std::map<std::string, SimProperty>::iterator;
  // A property's next step. A replaced property keeps its place in the map (so the entry
  // stays valid) but not its instant: an entry whose instant is not the property's is stale.
  struct Due {
    int64_t ms;
    DeviceAt device;
    PropertyAt property;
  };
  struct Later {
    bool operator()(const Due& a, const Due& b) const { return a.ms > b.ms; }
  };

  PropertyAt place(DeviceAt device, const std::string& name, SimProperty&& property);
  void schedule(DeviceAt device, PropertyAt property);

  std::map<std::string, SimDevice> m_Devices;
  std::priority_queue<Due, std::vector<Due>, Later> m_Schedule;
};

#endif
