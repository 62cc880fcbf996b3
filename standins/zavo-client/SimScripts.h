#ifndef ZAVO_CLIENT_SIMSCRIPTS_H
#define ZAVO_CLIENT_SIMSCRIPTS_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ZavoSim.h"

// What a test scripts per device beside failures: the steps of the access method's `in`, reply
// delays, watchdog properties and their answers. Its own lock; what is asked for every value or
// address (`nextIn`, `delayOf`, `takeWatchdog`) takes none while nothing of its kind is scripted.
class SimScripts {
 public:
  void scriptIn(const std::string& device, const std::vector<SimIn>& steps);
  // The next scripted step of `in` for the device; Pass when none is left.
  SimIn nextIn(std::string_view device);
  void setReplyDelay(const std::string& device, int64_t delayMs);
  int64_t delayOf(std::string_view device);
  // Whether any device has a reply delay: asked before a name is looked at.
  bool delays() const { return m_DelayCount != 0; }
  void registerWatchdog(const std::string& device, const std::string& property);
  // Whether a watchdog was registered for the property, which it then no longer is.
  bool takeWatchdog(const std::string& device, const std::string& property);
  void setWatchdogKeeps(const std::string& device, bool keeps);
  bool watchdogKeeps(const std::string& device);

 private:
  std::mutex m_Mutex;
  std::map<std::string, std::deque<SimIn>, std::less<>> m_InSteps;
  std::map<std::string, int64_t, std::less<>> m_Delays;
  std::set<std::pair<std::string, std::string>> m_WatchdogRequests;
  std::map<std::string, bool> m_WatchdogKeeps;
  // The sizes of the three above, read without the lock.
  std::atomic<size_t> m_InCount{0};
  std::atomic<size_t> m_DelayCount{0};
  std::atomic<size_t> m_WatchdogCount{0};
};

#endif
