/*
 * Implements the server tree and its two queues. Devices and properties live in NamedLists, each
 * level behind its own mutex. A property's `update` takes its data, checks the library's scripted
 * failure and queues the data on the server, where `nextUpdate` waits for it. Client sets go from
 * `queueSet` into a waiting deque, are moved to the handed-out list by `takeSet`, and are answered
 * by `finishSet` or `dropSets`; `m_SetCount` covers both lists.
 */
#include "qelServer.h"

#include <algorithm>

#include "ManCommon.h"
#include "ServerLibrary.h"
#include "apmDataAccess.h"
#include "zavolibs.h"

qelProp::qelProp(const char* name, int devIndex, qelServer& server)
    : m_Name(name), m_DevIndex(devIndex), m_Server(server) {}

qelProp::~qelProp() {
  delete m_Apm.load();
}

void qelProp::apm(apmDataAccess* access) {
  // Swaps in the new access and deletes the old one unless both are the same object.
  apmDataAccess* old = m_Apm.exchange(access);
  if (old != access) delete old;
}

void qelProp::update(kivData* data) {
  // Takes ownership before anything can throw, so the data is freed even when a scripted failure
  // throws; a null pointer becomes a new empty container.
  std::unique_ptr<kivData> taken(data != nullptr ? data : new kivData);
  // The scripted failure is taken once, so only one update throws.
  if (auto failure = ServerLibrary::instance().takeUpdateFailure()) {
    if (failure->first == ZavoServerControls::UpdateFailure::PropEx) throw srvPropEx(failure->second.c_str());
    throw srvEx(failure->second.c_str());
  }
  m_Server.queueUpdate(this, std::move(taken));
}

qelDev::qelDev(const char* name, int index, qelServer& server) : m_Name(name), m_Index(index), m_Server(server) {}

int qelDev::add(const char* name) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  // The factory ignores the list's index, because a property records its device's index instead.
  return m_Props.add(name, [this](const char* wanted, int) {
    return std::make_unique<qelProp>(wanted, m_Index, m_Server);
  });
}

qelProp* qelDev::prop(int index) const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Props.at(index);
}

int qelDev::props() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Props.size();
}

qelProp* qelDev::find(const char* name) const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Props.find(name);
}

qelServer::~qelServer() {
  // A client still waiting for its set gets an answer, not a broken promise.
  dropSets("server deleted");
  qelServer* self = this;
  // Clears the global only while it still points at this server; a server that has replaced it
  // stays.
  theServer.compare_exchange_strong(self, nullptr);
}

int qelServer::add(const char* name) {
  std::lock_guard<std::mutex> lock(m_DevMutex);
  return m_Devs.add(name, [this](const char* wanted, int index) {
    return std::make_unique<qelDev>(wanted, index, *this);
  });
}

qelDev* qelServer::dev(int index) const {
  std::lock_guard<std::mutex> lock(m_DevMutex);
  return m_Devs.at(index);
}

int qelServer::devs() const {
  std::lock_guard<std::mutex> lock(m_DevMutex);
  return m_Devs.size();
}

qelProp* qelServer::find(const char* dev, const char* prop) const {
  std::lock_guard<std::mutex> lock(m_DevMutex);
  const qelDev* device = m_Devs.find(dev);
  return device != nullptr ? device->find(prop) : nullptr;
}

void qelServer::serve(bool serving) {
  {
    std::lock_guard<std::mutex> lock(m_UpdateMutex);
    m_Serving = serving;
    // Stopping drops the queued updates and zeroes the count; the notify below wakes `nextUpdate`,
    // which then returns false.
    if (!serving) {
      m_Updates.clear();
      m_UpdateCount = 0;
    }
  }
  m_UpdateCv.notify_all();
}

void qelServer::queueUpdate(qelProp* prop, std::unique_ptr<kivData> data) {
  // Read on the manager's main thread, which also writes it.
  const int bound = g_manMaxAsyncUpdates;
  {
    std::lock_guard<std::mutex> lock(m_UpdateMutex);
    // While not serving, the update is dropped and `data` is freed on return.
    if (!m_Serving) return;
    // Example: with a bound of 2 and queue [A1, B1], a new A2 erases A1 to give [B1, A2]; when the
    // property has no queued update, nothing gives way and the queue grows past the bound.
    if (bound > 0 && m_Updates.size() >= static_cast<size_t>(bound)) {
      const auto oldest = std::find_if(m_Updates.begin(), m_Updates.end(),
                                       [prop](const Update& update) { return update.prop == prop; });
      if (oldest != m_Updates.end()) m_Updates.erase(oldest);
    }
    m_Updates.push_back(Update{prop, std::move(data)});
    m_UpdateCount = static_cast<uint32_t>(m_Updates.size());
  }
  m_UpdateCv.notify_one();
}

bool qelServer::nextUpdate(Update& update) {
  std::unique_lock<std::mutex> lock(m_UpdateMutex);
  // Wakes on a new update or on stop; stop wins even when updates remain.
  m_UpdateCv.wait(lock, [this] { return !m_Serving || !m_Updates.empty(); });
  if (!m_Serving) return false;
  update = std::move(m_Updates.front());
  m_Updates.pop_front();
  m_UpdateCount = static_cast<uint32_t>(m_Updates.size());
  return true;
}

void qelServer::queueSet(std::unique_ptr<SetRequest> set) {
  std::lock_guard<std::mutex> lock(m_SetMutex);
  m_Sets.push_back(std::move(set));
  ++m_SetCount;
}

bool qelServer::takeSet(qelProp*& prop, const qelProp::kiv_set*& request) {
  std::lock_guard<std::mutex> lock(m_SetMutex);
  if (m_Sets.empty()) return false;
  // Moved to the handed-out list, not freed, so the `request` pointer given out stays valid until
  // `finishSet`; the unique_ptr keeps its address fixed when the vector grows.
  m_SetsHandedOut.push_back(std::move(m_Sets.front()));
  m_Sets.pop_front();
  prop = m_SetsHandedOut.back()->prop;
  request = &m_SetsHandedOut.back()->request;
  return true;
}

void qelServer::finishSet(qelProp* prop) {
  std::unique_ptr<SetRequest> finished;
  {
    std::lock_guard<std::mutex> lock(m_SetMutex);
    // Sets are appended in the order they are handed out, so the first match is the oldest of
    // `prop`.
    const auto it = std::find_if(m_SetsHandedOut.begin(), m_SetsHandedOut.end(),
                                 [prop](const std::unique_ptr<SetRequest>& set) { return set->prop == prop; });
    // With no handed-out set of `prop`, nothing changes and no one is answered.
    if (it == m_SetsHandedOut.end()) return;
    finished = std::move(*it);
    m_SetsHandedOut.erase(it);
    --m_SetCount;
  }
  // Answered outside the lock, so the callback may queue another set without deadlocking on
  // `m_SetMutex`.
  finished->answer("");
}

void qelServer::dropSets(const std::string& error) {
  std::deque<std::unique_ptr<SetRequest>> waiting;
  std::vector<std::unique_ptr<SetRequest>> handedOut;
  {
    std::lock_guard<std::mutex> lock(m_SetMutex);
    // Both lists are emptied under the lock and answered outside it, waiting sets first, then
    // handed-out ones.
    waiting.swap(m_Sets);
    handedOut.swap(m_SetsHandedOut);
    m_SetCount = 0;
  }
  for (auto& set : waiting) set->answer(error);
  for (auto& set : handedOut) set->answer(error);
}
