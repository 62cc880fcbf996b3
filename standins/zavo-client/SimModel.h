#ifndef ZAVO_CLIENT_SIMMODEL_H
#define ZAVO_CLIENT_SIMMODEL_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "SimProperty.h"

// One simulated device: its properties by name and whether it is connected.
struct SimDevice {
  std::atomic<bool> connected{true};
  // Whether its subscribers were last told it is connected; the stepping's thread only. Its steps
  // reach them while this and `connected` hold: one made back again before they are told is not sent.
  bool toldConnected = true;
  std::map<std::string, SimProperty> properties;
};

// The simulated devices by name. Devices and properties are never removed, and a property
// replaced is assigned in place: what points at them stays valid.
class SimModel {
 public:
  // A property with its device and both names as kept here; nulls for what is unknown.
  struct Found {
    const std::string* deviceName = nullptr;
    SimDevice* device = nullptr;
    const std::string* propertyName = nullptr;
    SimProperty* property = nullptr;
  };

  // Adds the property (assigning it to one of that name) and its device when new.
  SimProperty& addProperty(const std::string& device, const std::string& property, int64_t periodMs,
                           int64_t startMs);
  SimProperty& place(const std::string& device, const std::string& name, SimProperty&& property);
  Found find(const std::string& device, const std::string& property);
  SimDevice* device(const std::string& name);
  SimProperty* property(const std::string& device, const std::string& property);
  // Takes over every device of `other` when there is none here yet; false (nothing taken) otherwise.
  bool takeWhole(SimModel&& other);
  // Calls each(device name, device, property name, property) for every property, in the order of the names.
  template <class Each>
  void forEach(Each each) {
    for (auto& [deviceName, device] : m_Devices) {
      for (auto& [propertyName, property] : device.properties)
        each(deviceName, device, propertyName, property);
    }
  }
  size_t deviceCount() const { return m_Devices.size(); }

 private:
  std::map<std::string, SimDevice> m_Devices;
};

#endif
