/*
 * Holds the per-device scripts a test sets up: steps for the access method's in, reply delays and
 * one-shot watchdog registrations. All maps sit behind m_Mutex. The atomic counts are refreshed
 * under that lock after each change, so the frequent lookups can return early, without locking,
 * while nothing of their kind exists.
 */
#include "SimScripts.h"

void SimScripts::scriptIn(const std::string& device, const std::vector<SimIn>& steps) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::deque<SimIn>& script = m_InSteps[device];
  script.insert(script.end(), steps.begin(), steps.end());
  m_InCount += steps.size();
}

SimIn SimScripts::nextIn(std::string_view device) {
  // m_InCount totals the steps left across all devices, so 0 means no device has any and the lock
  // can be skipped.
  if (m_InCount == 0) return SimIn{};
  std::lock_guard<std::mutex> lock(m_Mutex);
  const auto found = m_InSteps.find(device);
  if (found == m_InSteps.end() || found->second.empty()) return SimIn{};
  const SimIn step = found->second.front();
  found->second.pop_front();
  --m_InCount;
  return step;
}

void SimScripts::setReplyDelay(const std::string& device, int64_t delayMs) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Delays[device] = delayMs;
  // The count is of devices with an entry, so a delay set to 0 still makes delayOf take the lock.
  m_DelayCount = m_Delays.size();
}

int64_t SimScripts::delayOf(std::string_view device) {
  if (m_DelayCount == 0) return 0;
  std::lock_guard<std::mutex> lock(m_Mutex);
  const auto it = m_Delays.find(device);
  return it == m_Delays.end() ? 0 : it->second;
}

void SimScripts::registerWatchdog(const std::string& device, const std::string& property) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_WatchdogRequests.insert({device, property});
  m_WatchdogCount = m_WatchdogRequests.size();
}

bool SimScripts::takeWatchdog(const std::string& device, const std::string& property) {
  if (m_WatchdogCount == 0) return false;
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Each registration answers true once: registering the same pair twice leaves one set entry,
  // which the first call removes.
  const bool taken = m_WatchdogRequests.erase({device, property}) > 0;
  m_WatchdogCount = m_WatchdogRequests.size();
  return taken;
}

void SimScripts::setWatchdogKeeps(const std::string& device, bool keeps) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_WatchdogKeeps[device] = keeps;
}

bool SimScripts::watchdogKeeps(const std::string& device) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  const auto it = m_WatchdogKeeps.find(device);
  // A device that was never told keeps its watchdog.
  return it == m_WatchdogKeeps.end() || it->second;
}
