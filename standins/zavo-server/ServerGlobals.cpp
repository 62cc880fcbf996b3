// The globals of the server library and the toolkit hooks it carries.
#include <mutex>

#include "ManHooks.h"
#include "zavolibs.h"

CharString g_sConfigFile;
std::atomic<bool> s_Exit{false};
std::atomic<bool> s_Stop{false};
std::atomic<qelServer*> theServer{nullptr};

int64_t g_manLockDataPeriod = 0;
int g_manMaxAsyncUpdates = 0;
CharString g_zavoNames;
CharString g_zavoServer;
char* g_zavoDataTagName = nullptr;
char* g_zavoTimeTagName = nullptr;
std::atomic<int32_t> g_logShowStatistics{0};
int64_t g_logInTimePeriod = 0;
CharString g_zavoRbac;
CharString g_zavoClass;
qelFilt g_logFilter;

namespace {

// Never destroyed: library threads may still use them while the process ends.
std::mutex& logMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

std::mutex& pvssMutex() {
  static std::mutex* mutex = new std::mutex;
  return *mutex;
}

}  // namespace

void writeLock() {
  logMutex().lock();
}

void writeUnlock() {
  logMutex().unlock();
}

bool writeMask(int32_t id) {
  return (id & g_logShowStatistics.load(std::memory_order_relaxed)) != 0;
}

void pvssLock() {
  pvssMutex().lock();
}

void pvssUnlock() {
  pvssMutex().unlock();
}
