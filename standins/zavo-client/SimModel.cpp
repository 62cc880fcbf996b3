#include "SimModel.h"

#include <algorithm>
#include <tuple>
#include <utility>

SimProperty& SimModel::addProperty(const std::string& device, const std::string& property, int64_t periodMs,
                                   int64_t startMs) {
  const DeviceAt owner = m_Devices.try_emplace(device).first;
  return place(owner, property, SimProperty(periodMs, startMs))->second;
}

SimDevice* SimModel::device(const std::string& name) {
  const auto found = entry(name);
  return found == nullptr ? nullptr : &found->second;
}

std::pair<const std::string, SimDevice>* SimModel::entry(const std::string& name) {
  const auto it = m_Devices.find(name);
  return it == m_Devices.end() ? nullptr : &*it;
}

SimProperty* SimModel::property(const std::string& device, const std::string& property) {
  SimDevice* found = this->device(device);
  if (found == nullptr) return nullptr;
  const auto it = found->properties.find(property);
  return it == found->properties.end() ? nullptr : &it->second;
}

void SimModel::merge(SimModel&& other) {
  if (m_Devices.empty()) {
    // Taken whole: the entries stay where they are, and so stays what the schedule points at.
    m_Devices = std::move(other.m_Devices);
    m_Schedule = std::move(other.m_Schedule);
    other.m_Devices.clear();
    other.m_Schedule = {};
    return;
  }
  for (auto& [name, device] : other.m_Devices) {
    const DeviceAt target = m_Devices.try_emplace(name).first;
    for (auto& [propertyName, property] : device.properties) place(target, propertyName, std::move(property));
  }
  other.m_Devices.clear();
  other.m_Schedule = {};
}

void SimModel::stepDue(int64_t nowMs, int maxSteps, const Stepped& stepped) {
  std::vector<Due> due;
  while (!m_Schedule.empty() && m_Schedule.top().ms <= nowMs) {
    const Due next = m_Schedule.top();
    m_Schedule.pop();
    if (next.property->second.nextDueMs() == next.ms) due.push_back(next);
  }
  // The order of names, as a walk over every property would take them; a property
  // scheduled twice for one instant steps once.
  const auto names = [](const Due& entry) { return std::tie(entry.device->first, entry.property->first); };
  std::sort(due.begin(), due.end(), [&names](const Due& a, const Due& b) { return names(a) < names(b); });
  due.erase(std::unique(due.begin(), due.end(),
                        [](const Due& a, const Due& b) { return a.property == b.property; }),
            due.end());
  for (const Due& each : due) {
    SimProperty& property = each.property->second;
    for (int steps = 1; property.stepIfDue(nowMs); ++steps) {
      stepped(each.device->first, each.device->second, each.property->first, property);
      if (steps == maxSteps) {
        property.restartAfter(nowMs);
        break;
      }
    }
    schedule(each.device, each.property);
  }
}

SimModel::PropertyAt SimModel::place(DeviceAt device, const std::string& name, SimProperty&& property) {
  // Assigned in place: entries of the schedule keep pointing at a property of that name.
  const PropertyAt at = device->second.properties.insert_or_assign(name, std::move(property)).first;
  schedule(device, at);
  return at;
}

void SimModel::schedule(DeviceAt device, PropertyAt property) {
  m_Schedule.push(Due{property->second.nextDueMs(), device, property});
}
