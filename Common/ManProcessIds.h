// The system's numbers of the process and of the calling thread, as log lines and thread
// identities show them; one source per OS (ManProcessIdsPosix.cpp, ManProcessIdsWindows.cpp).
#ifndef COMMON_MANPROCESSIDS_H
#define COMMON_MANPROCESSIDS_H

#include <cstdint>

namespace ManProcessIds {

int32_t processId();
// The kernel's thread id on Linux, the thread's id on Windows.
int32_t threadId();

}  // namespace ManProcessIds

#endif
