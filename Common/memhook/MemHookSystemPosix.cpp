/*
 * Looks up the counting library's state by symbol and reads glibc heap usage.
 */
#include <dlfcn.h>
#include <malloc.h>

#include "MemHookSystem.h"

MemHookState* findCountingLibrary() {
  return static_cast<MemHookState*>(dlsym(RTLD_DEFAULT, MEMHOOK_STATE_SYMBOL));
}

std::size_t heapBytesInUse() {
  return mallinfo2().uordblks;
}
