// The toolkit's hooks as Mirelow defines them, and its program-wide state. Mirelow's
// log lines need no lock: the sender thread's lines are whole lines of their own.
#include "ManHooks.h"

#include "ManGlobals.h"

CharString g_rootManDpe;
CharString g_rootAuthor = DEFAULT_AUTHOR;
CharString g_rootLibrary = DEFAULT_LIBRARY;
int32_t g_rootManNum = 0;
ManRoot* theRoot = nullptr;
std::atomic<bool> s_Hold{false};
std::atomic<uint32_t> g_rootDebugMask{0};
std::atomic<bool> s_Exit{false};

void writeLock() {}
void writeUnlock() {}
void pvssLock() {}
void pvssUnlock() {}

bool writeMask(int32_t id) {
  return (static_cast<uint32_t>(id) & g_rootDebugMask.load()) != 0;
}
