#include "SimModel.h"

#include <utility>

SimProperty& SimModel::addProperty(const std::string& device, const std::string& property, int64_t periodMs,
                                   int64_t startMs) {
  auto& properties = m_Devices[device].properties;
  properties.erase(property);
  return properties.emplace(property, SimProperty(periodMs, startMs)).first->second;
}

SimDevice* SimModel::device(const std::string& name) {
  const auto it = m_Devices.find(name);
  return it == m_Devices.end() ? nullptr : &it->second;
}

SimProperty* SimModel::property(const std::string& device, const std::string& property) {
  SimDevice* found = this->device(device);
  if (found == nullptr) return nullptr;
  const auto it = found->properties.find(property);
  return it == found->properties.end() ? nullptr : &it->second;
}

void SimModel::merge(SimModel&& other) {
  for (auto& [name, device] : other.m_Devices) {
    SimDevice& target = m_Devices[name];
    for (auto& [propertyName, property] : device.properties) {
      target.properties.erase(propertyName);
      target.properties.emplace(propertyName, std::move(property));
    }
  }
  other.m_Devices.clear();
}
