/*
 * Keeps the simulated devices and their properties in maps ordered by name. A device is created
 * the first time a property names it. Lookups return pointers, or a partly filled Found, that stay
 * valid because nothing is removed.
 */
#include "SimModel.h"

#include <utility>

SimProperty& SimModel::addProperty(const std::string& device, const std::string& property, int64_t periodMs,
                                   int64_t startMs) {
  return place(device, property, SimProperty(periodMs, startMs));
}

SimProperty& SimModel::place(const std::string& device, const std::string& name, SimProperty&& property) {
  // try_emplace makes a connected, empty device only when the name is new; insert_or_assign then
  // assigns over a property of the same name, so pointers to it stay valid.
  SimDevice& owner = m_Devices.try_emplace(device).first->second;
  return owner.properties.insert_or_assign(name, std::move(property)).first->second;
}

SimModel::Found SimModel::find(const std::string& device, const std::string& property) {
  Found found;
  const auto owner = m_Devices.find(device);
  // An unknown device leaves every field of Found null; a known device with an unknown property
  // fills only the two device fields.
  if (owner == m_Devices.end()) return found;
  found.deviceName = &owner->first;
  found.device = &owner->second;
  const auto it = owner->second.properties.find(property);
  if (it == owner->second.properties.end()) return found;
  found.propertyName = &it->first;
  found.property = &it->second;
  return found;
}

SimDevice* SimModel::device(const std::string& name) {
  const auto it = m_Devices.find(name);
  return it == m_Devices.end() ? nullptr : &it->second;
}

SimProperty* SimModel::property(const std::string& device, const std::string& property) {
  return find(device, property).property;
}

bool SimModel::takeWhole(SimModel&& other) {
  if (!m_Devices.empty()) return false;
  // The map's entries move with it: what points at them stays valid.
  m_Devices = std::move(other.m_Devices);
  // The map left behind by the move is only valid, not surely empty, so it is cleared.
  other.m_Devices.clear();
  return true;
}
