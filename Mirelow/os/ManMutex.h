// The send queue's guard, shared by every Mirelow of one computer on Windows: a
// machine-wide mutex named by its key as decimal text. Waits without limit and is
// recursive for its owner, like the Windows object; an abandoned mutex counts as
// acquired. On POSIX, the test port, it is a mutex of the process.
#pragma once

#include <cstdint>
#include <string>

#ifndef _WIN32
#include <mutex>
#endif

#ifdef _WIN32
namespace ManOs {
// Judges WaitForSingleObject's result for the mutex `name`; error is GetLastError() after a
// failed wait. Acquired, also when abandoned, or else throws ManOsError.
void checkMutexWait(const std::string& name, unsigned long result, unsigned long error);
}  // namespace ManOs
#endif

class ManMutex {
 public:
  // Throws ManOsError "<name>: <system message>" when Windows cannot create it.
  explicit ManMutex(int32_t key);
  ManMutex(const ManMutex&) = delete;
  ManMutex& operator=(const ManMutex&) = delete;
  ~ManMutex();

  // Throws ManOsError "<name>: <system message>" when the wait fails (Windows).
  void lock();
  void unlock();

  int32_t key() const { return key_; }
  const std::string& name() const { return name_; }

 private:
  int32_t key_;
  std::string name_;
#ifdef _WIN32
  void* handle_;
#else
  std::recursive_mutex mutex_;
#endif
};
