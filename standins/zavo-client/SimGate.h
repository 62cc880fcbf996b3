#ifndef ZAVO_CLIENT_SIMGATE_H
#define ZAVO_CLIENT_SIMGATE_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// Gates that hold chosen library calls until a test opens them, so that a
// test can act while a driver thread is inside the library.
class SimGate {
 public:
  // The next call of the operation for the device ("" any) is held.
  void close(const std::string& operation, const std::string& device);
  // Called by the library as a call comes in: waits while its gate is closed.
  void pass(std::string_view operation, std::string_view device);
  // Waits until a call of the operation is held; false after `boundMs` of real time.
  bool waitHeld(const std::string& operation, int64_t boundMs);
  // Lets the held call of the operation go on and forgets its gate.
  void open(const std::string& operation);
  // Opens every gate.
  void openAll();

 private:
  struct Gate {
    std::string operation;
    std::string device;
    bool holding = false;
  };
  std::vector<Gate>::iterator find(std::string_view operation);

  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  std::vector<Gate> m_Gates;
  // The size of m_Gates: a call that meets no gate takes no lock.
  std::atomic<size_t> m_Count{0};
};

#endif
