#ifndef COMMON_TESTS_SUPPORT_STEPGATE_H
#define COMMON_TESTS_SUPPORT_STEPGATE_H

#include <chrono>
#include <condition_variable>
#include <mutex>

// Where a step on another thread waits until the test lets it go.
class StepGate {
 public:
  // The step: says that it came, then waits for the release.
  void enterAndWait() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Entered = true;
    m_Changed.notify_all();
    m_Changed.wait(lock, [this] { return m_Released; });
  }
  // Waits until the step came.
  void awaitEntered() {
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Changed.wait(lock, [this] { return m_Entered; });
  }
  // Waits at most `bound`; whether the step came.
  bool waitEntered(std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    return m_Changed.wait_for(lock, bound, [this] { return m_Entered; });
  }
  void release() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Released = true;
    m_Changed.notify_all();
  }

 private:
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  bool m_Entered = false;
  bool m_Released = false;
};

#endif
