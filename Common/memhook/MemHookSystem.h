// What the memory statistics ask of the system; one source per OS
// (MemHookSystemPosix.cpp, MemHookSystemWindows.cpp).
#ifndef COMMON_MEMHOOK_MEMHOOKSYSTEM_H
#define COMMON_MEMHOOK_MEMHOOKSYSTEM_H

#include <cstddef>

#include "MemHookState.h"

// The counting library's state under MEMHOOK_STATE_SYMBOL, or null when the process has none.
MemHookState* findCountingLibrary();
// Bytes of the C runtime's heap that are allocated.
std::size_t heapBytesInUse();

#endif
