#include "ManMutex.h"

#include "ManOsError.h"

#ifdef _WIN32
#include <windows.h>

#include "SystemMessage.h"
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
  // WAIT_ABANDONED: a process died holding it; the queue it guards is ours now.
  WaitForSingleObject(static_cast<HANDLE>(handle_), INFINITE);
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
