#ifndef ZAVO_CLIENT_SIMMODEL_H
#define ZAVO_CLIENT_SIMMODEL_H

#include <cstdint>
#include <map>
#include <string>

#include "SimProperty.h"

// One simulated device: its properties by name and whether it is connected.
struct SimDevice {
  bool connected = true;
  std::map<std::string, SimProperty> properties;
};

// The simulated devices by name.
class SimModel {
 public:
  // Adds the property (replacing one of that name) and its device when new.
  SimProperty& addProperty(const std::string& device, const std::string& property, int64_t periodMs,
                           int64_t startMs);
  SimDevice* device(const std::string& name);
  SimProperty* property(const std::string& device, const std::string& property);
  // Takes over every device of `other`; a property of the same name is replaced.
  void merge(SimModel&& other);
  std::map<std::string, SimDevice>& devices() { return m_Devices; }

 private:
  std::map<std::string, SimDevice> m_Devices;
};

#endif
