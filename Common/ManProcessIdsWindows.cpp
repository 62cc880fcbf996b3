/*
 * Windows ids: the current process and thread from the Win32 calls.
 */
#include <windows.h>

#include "ManProcessIds.h"

namespace ManProcessIds {

int32_t processId() {
  return static_cast<int32_t>(GetCurrentProcessId());
}

int32_t threadId() {
  return static_cast<int32_t>(GetCurrentThreadId());
}

}  // namespace ManProcessIds
