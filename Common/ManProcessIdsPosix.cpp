/*
 * POSIX ids: the process from `getpid`, the kernel thread from `gettid`.
 */
#include <unistd.h>

#include "ManProcessIds.h"

namespace ManProcessIds {

int32_t processId() {
  return static_cast<int32_t>(getpid());
}

int32_t threadId() {
  return static_cast<int32_t>(gettid());
}

}  // namespace ManProcessIds
