#include "ManMutex.h"

#include "ManOsError.h"

#ifdef _WIN32
#include <windows.h>

#include "SystemMessage.h"
#endif

#ifdef _WIN32
namespace ManOs {

void checkMutexWait(const std::string& name, unsigned long result, unsigned long error) {
  // WAIT_ABANDONED: a process died holding it; the queue it guards is ours now.
  if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED) return;
  // Not acquired: going on would let two managers write the queue at once.
  throw ManOsError(name, result == WAIT_FAILED ? systemMessage(error) : "wait ended without the mutex");
}

}  // namespace ManOs
#endif

ManMutex::ManMutex(int32_t key) : key_(key), name_(std::to_string(key)) {
#ifdef _WIN32
  handle_ = CreateMutexA(nullptr, FALSE, name_.c_str());
  if (!handle_) throw ManOsError(name_, ManOs::systemMessage(GetLastError()));
#endif
}

ManMutex::~ManMutex() {
#ifdef _WIN32
  CloseHandle(static_cast<HANDLE>(handle_));
#endif
}

void ManMutex::lock() {
#ifdef _WIN32
  const DWORD result = WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
  ManOs::checkMutexWait(name_, result, result == WAIT_FAILED ? GetLastError() : ERROR_SUCCESS);
#else
  mutex_.lock();
#endif
}

void ManMutex::unlock() {
#ifdef _WIN32
  ReleaseMutex(static_cast<HANDLE>(handle_));
#else
  mutex_.unlock();
#endif
}
