#include "ServerLibrary.h"

#include <algorithm>
#include <chrono>
#include <exception>

#include "ManClock.h"
#include "ManCommon.h"
#include "ManLogLines.h"
#include "ServerFile.h"
#include "apmDataAccess.h"
#include "qelServer.h"
#include "zavolibs.h"

namespace {

// Runs one piece of a library thread's work; what it throws is logged, so
// the thread goes on.
template <class Work>
void logFailures(const char* where, Work work) {
  // Each kind of exception becomes one logged line, so a failing task or update never ends its
  // thread; the int case matches the bad-index throw of NamedList::at.
  const CharString head = CharString(where) + " - ";
  try {
    work();
  } catch (const ManException& ex) {
    log(ETYP_ANY, head + ex.mess(), true);
  } catch (const std::exception& ex) {
    log(ETYP_ANY, head + ex.what(), true);
  } catch (int) {
    log(ETYP_ANY, head + "bad index", true);
  } catch (...) {
    log(ETYP_ANY, head + "unknown exception", true);
  }
}

}  // namespace

ServerLibrary& ServerLibrary::instance() {
  // Never destroyed: its threads are joined by zavolibsStop, not at exit.
  static ServerLibrary* library = new ServerLibrary;
  return *library;
}

void ServerLibrary::record(const char* call) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Calls.emplace_back(call);
}

std::vector<std::string> ServerLibrary::calls() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Calls;
}

void ServerLibrary::holdCreation(bool held) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Held = held;
}

bool ServerLibrary::creationHeld() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Held;
}

void ServerLibrary::scriptArgs(const std::string& text) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Args = text;
}

std::string ServerLibrary::args() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Args;
}

void ServerLibrary::failNextUpdate(ZavoServerControls::UpdateFailure failure, const std::string& text) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_UpdateFailure.emplace(failure, text);
}

std::optional<std::pair<ZavoServerControls::UpdateFailure, std::string>> ServerLibrary::takeUpdateFailure() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // A moved-from optional stays engaged, so the reset is what makes a requested failure apply to
  // one update only.
  auto failure = std::move(m_UpdateFailure);
  m_UpdateFailure.reset();
  return failure;
}

void ServerLibrary::start() {
  std::lock_guard<std::mutex> lock(m_TaskMutex);
  // A second start while running does nothing.
  if (m_Running) return;
  m_Running = true;
  m_RequestThread = std::thread([this] { serveRequests(); });
  m_UpdateThread = std::thread([this] { serveUpdates(); });
}

void ServerLibrary::stop() {
  std::unique_ptr<LineServer> lines;
  {
    std::lock_guard<std::mutex> lock(m_TaskMutex);
    // With the flag cleared, post refuses new tasks and the predicates of the waiting threads
    // become true.
    m_Running = false;
    lines = std::move(m_Lines);
  }
  // Ended unlocked: its clients' requests are posted under the lock.
  lines.reset();
  m_TaskCv.notify_all();
  m_StopCv.notify_all();
  if (m_ListenThread.joinable()) m_ListenThread.join();
  if (qelServer* server = theServer) server->serve(false);
  if (m_RequestThread.joinable()) m_RequestThread.join();
  if (m_UpdateThread.joinable()) m_UpdateThread.join();
  std::lock_guard<std::mutex> lock(m_TaskMutex);
  // Tasks posted but never run are dropped, so a later start begins with an empty queue.
  m_Tasks.clear();
}

void ServerLibrary::listen(const std::string& serverFile) {
  {
    std::lock_guard<std::mutex> lock(m_TaskMutex);
    // Once per start: a listener of its own would hold the port against its retries.
    if (!m_Running || m_Lines || m_ListenThread.joinable()) return;
  }
  // Reset at each listen; every openListener try counts, the first one included.
  m_ListenAttempts = 0;
  std::optional<uint16_t> port;
  try {
    port = readServerPort(serverFile, [](const std::string& note) {
      log(WTYP_ANY, CharString("ZavoServer - ") + note.c_str(), true);
    });
  } catch (const std::exception& ex) {
    log(ETYP_ANY, CharString("ZavoServer - ") + ex.what(), true);
    return;
  }
  // The time of the first try, so the retry thread waits a full LISTEN_RETRY_MS before trying
  // again.
  const int64_t tried = steadyTimeMs();
  // Without a port key there is nothing to open, and a listener that opened needs no retry.
  if (!port || openListener(*port, true)) return;
  std::lock_guard<std::mutex> lock(m_TaskMutex);
  // Checked again because stop or another listen may have run while the lock was free.
  if (m_Running && !m_ListenThread.joinable())
    m_ListenThread = std::thread([this, port, tried] { retryListen(*port, tried); });
}

bool ServerLibrary::openListener(uint16_t port, bool logFailure) {
  std::unique_ptr<LineServer> lines;
  try {
    lines = std::make_unique<LineServer>(port);
  } catch (const std::exception& ex) {
    if (logFailure)
      log(ETYP_ANY, CharString("ZavoServer - ") + ex.what() + ", tried again every second", true);
    // Failed tries are counted too, without the lock.
    ++m_ListenAttempts;
    return false;
  }
  // Read here because port 0 yields the port the system chose.
  const uint16_t bound = lines->port();
  {
    std::lock_guard<std::mutex> lock(m_TaskMutex);
    ++m_ListenAttempts;
    // Once per start; one made aside is ended here, unlocked.
    if (!m_Running || m_Lines) return true;
    m_Lines = std::move(lines);
  }
  log(ITYP_ANY, CharString("ZavoServer line protocol on 127.0.0.1:") + std::to_string(bound).c_str(), true);
  return true;
}

void ServerLibrary::retryListen(uint16_t port, int64_t tried) {
  // Waited in short steps on the toolkit's clock, so that tests drive it; a stop wakes it.
  constexpr auto kStep = std::chrono::milliseconds(10);
  logFailures("ZavoServer line listener", [&] {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(m_TaskMutex);
        // wait_for with a predicate returns true only once stopped, so each pass waits at most
        // kStep before the clock is checked.
        if (m_StopCv.wait_for(lock, kStep, [this] { return !m_Running; })) return;
      }
      const int64_t now = steadyTimeMs();
      // With a period of 1000 and tried = 5000, the checks at 5010, 5020 and so on pass by until
      // now reaches 6000, and then one openListener try is made.
      if (now - tried < LISTEN_RETRY_MS) continue;
      tried = now;
      // openListener also returns true when a stop or another listener got there first, which ends
      // the loop as well.
      if (openListener(port, false)) return;
    }
  });
}

uint16_t ServerLibrary::listeningPort() const {
  std::lock_guard<std::mutex> lock(m_TaskMutex);
  return m_Lines ? m_Lines->port() : 0;
}

LineServer::OutOfFiles ServerLibrary::lineOutOfFiles() const {
  std::lock_guard<std::mutex> lock(m_TaskMutex);
  return m_Lines ? m_Lines->outOfFiles() : LineServer::OutOfFiles{};
}

// Returns false once stopped, so the caller knows the task will never run.
bool ServerLibrary::post(std::function<void()> task) {
  {
    std::lock_guard<std::mutex> lock(m_TaskMutex);
    if (!m_Running) return false;
    m_Tasks.push_back(std::move(task));
  }
  // Notified after the lock is released, so the woken thread does not block on it at once.
  m_TaskCv.notify_one();
  return true;
}

void ServerLibrary::serveRequests() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock<std::mutex> lock(m_TaskMutex);
      // Stopping takes precedence over queued tasks: once m_Running is false, the thread returns
      // and stop clears what is left.
      m_TaskCv.wait(lock, [this] { return !m_Running || !m_Tasks.empty(); });
      if (!m_Running) return;
      task = std::move(m_Tasks.front());
      m_Tasks.pop_front();
    }
    logFailures("ZavoServer request", task);
  }
}

void ServerLibrary::serveUpdates() {
  // Read once when the thread starts; with no server, the thread ends at once and no updates are
  // delivered.
  qelServer* server = theServer;
  if (server == nullptr) return;
  qelServer::Update update;
  while (server->nextUpdate(update)) {
    logFailures("ZavoServer update", [&] {
      ZavoServerReply notification;
      // The current value is read into update.data under pvssLock and copied only on success; a
      // failed read still reaches the subscribers, with ok false and the error.
      notification.ok = readProperty(update.prop, *update.data, notification.error);
      if (notification.ok) notification.data = *update.data;
      // subscribers returns a copy taken under m_Mutex, so the pushes run unlocked and a
      // subscriber may unsubscribe meanwhile.
      for (const auto& inbox : subscribers(update.prop)) inbox->push(notification);
    });
  }
}

bool ServerLibrary::readProperty(qelProp* prop, kivData& out, std::string& error) {
  apmDataAccess* access = prop->apm();
  if (access == nullptr) {
    error = "no data access";
    return false;
  }
  // The lock and unlock are paired by hand; every exception is caught between them, so the unlock
  // always runs.
  pvssLock();
  bool ok = false;
  try {
    access->get(&out, nullptr);
    ok = true;
  } catch (const ManException& ex) {
    error = ex.mess();
  } catch (const std::exception& ex) {
    error = ex.what();
  } catch (int) {
    error = "bad index";
  } catch (...) {
    error = "unknown exception";
  }
  pvssUnlock();
  return ok;
}

void ServerLibrary::subscribe(qelProp* prop, std::shared_ptr<ZavoServerSubscriber> subscriber) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // Several subscribers may share a property, and one subscriber may be entered under several
  // properties.
  m_Subscribers.emplace(prop, std::move(subscriber));
}

void ServerLibrary::unsubscribe(const std::shared_ptr<ZavoServerSubscriber>& subscriber) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  for (auto it = m_Subscribers.begin(); it != m_Subscribers.end();) {
    // Removes every entry of that subscriber, whatever its property.
    it = it->second == subscriber ? m_Subscribers.erase(it) : std::next(it);
  }
}

std::vector<std::shared_ptr<ZavoServerSubscriber>> ServerLibrary::subscribers(qelProp* prop) const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  std::vector<std::shared_ptr<ZavoServerSubscriber>> found;
  const auto range = m_Subscribers.equal_range(prop);
  for (auto it = range.first; it != range.second; ++it) found.push_back(it->second);
  return found;
}

// Resets the test controls and the subscribers; tasks, threads and the listener are left as they
// are.
void ServerLibrary::clear() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Calls.clear();
  m_Held = false;
  m_Args.clear();
  m_UpdateFailure.reset();
  m_Subscribers.clear();
}
