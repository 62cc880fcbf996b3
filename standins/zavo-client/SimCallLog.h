#ifndef ZAVO_CLIENT_SIMCALLLOG_H
#define ZAVO_CLIENT_SIMCALLLOG_H

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One call between the driver and the library: the operation's qualified
// name ("apm::monitorOn", "kivReplyHandler::done", "iqelDriver::pseudo"),
// the device and property it concerns and the thread it ran on.
struct SimCall {
  std::string operation;
  std::string device;
  std::string property;
  std::thread::id thread;
};

// The record of calls, in the order they happened; the oldest go beyond
// kMaxCalls, so a long run does not grow without bound. The records form a
// ring whose texts are reused: once it is full, a call allocates nothing.
class SimCallLog {
 public:
  static constexpr size_t kMaxCalls = 10000;

  void add(const char* operation, const char* device, const char* property);
  std::vector<SimCall> calls() const;
  void clear();
  // Off, `add` keeps nothing: a benchmark measures the driver, not the record.
  void keep(bool keep) { m_Keep = keep; }

 private:
  std::atomic<bool> m_Keep{true};
  mutable std::mutex m_Mutex;
  std::vector<SimCall> m_Calls;
  // Where the next call goes once the ring is full: the oldest.
  size_t m_Oldest = 0;
};

#endif
