#ifndef COMMON_QELMUTEX_H
#define COMMON_QELMUTEX_H

#include <mutex>

// A process mutex with a label, not recursive: a thread must not lock it
// while it holds it. The programs' lock hooks are built on it.
class qelMutex {
 public:
  qelMutex() = default;
  qelMutex(const qelMutex&) = delete;
  qelMutex& operator=(const qelMutex&) = delete;

  // Records the label; the standard mutex needs no other set-up.
  bool create(int uid) {
    m_uid = uid;
    return true;
  }
  bool lock() {
    m_handle.lock();
    return true;
  }
  void unlock() { m_handle.unlock(); }
  // Nothing to give back: the standard mutex ends with the object.
  void release() {}

 private:
  int m_uid = 0;
  std::mutex m_handle;
};

#endif
