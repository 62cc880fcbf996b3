#include <malloc.h>

#include "MemHookSystem.h"

// A DLL cannot take the place of the C runtime's malloc for the whole process, so Windows
// has no counting library: the statistics say counting is not available.
MemHookState* findCountingLibrary() {
  return nullptr;
}

std::size_t heapBytesInUse() {
  std::size_t used = 0;
  _HEAPINFO entry{};
  while (_heapwalk(&entry) == _HEAPOK) {
    if (entry._useflag == _USEDENTRY) used += entry._size;
  }
  return used;
}
