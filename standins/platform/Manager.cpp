#include "Manager.hxx"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <mutex>

namespace {
// Read by the signal entry, so no lock.
std::atomic<Manager*> g_manager{nullptr};

std::mutex g_exitMutex;
Manager::ExitHandler g_exitHandler;

// Signals that must end the process even without a manager object: a request to
// end, or a fault, which an entry that returns would only repeat.
bool endsTheProcess(int sig) {
  switch (sig) {
    case SIGINT:
    case SIGTERM:
    case SIGABRT:
    case SIGILL:
    case SIGFPE:
    case SIGSEGV:
#ifdef SIGBUS  // POSIX only
    case SIGBUS:
#endif
      return true;
    default:
      return false;
  }
}
}  // namespace

Manager::Manager(const ManagerIdentifier& id) : id_(id) {
  g_manager = this;
}

Manager::~Manager() {
  Manager* self = this;
  g_manager.compare_exchange_strong(self, nullptr);
}

void Manager::signalHandler(int sig) {
  if (sig == SIGINT || sig == SIGTERM) exit(0);
}

void Manager::sigHdl(int sig) {
  if (Manager* manager = g_manager) {
    manager->signalHandler(sig);
  } else if (endsTheProcess(sig)) {
    // No manager yet (or any more) to end the process: it must still end, as it
    // would without the entry.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

void Manager::exit(int code) {
  ExitHandler handler;
  {
    std::lock_guard<std::mutex> lock(g_exitMutex);
    handler = g_exitHandler;
  }
  if (!handler) std::exit(code);
  handler(code);
}

void Manager::setExitHandler(ExitHandler handler) {
  std::lock_guard<std::mutex> lock(g_exitMutex);
  g_exitHandler = std::move(handler);
}
