// The server stand-in's process-wide state behind its entry points: the
// record of calls, the test controls, the library's two threads (client
// requests, asynchronous updates) and the subscriptions.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LineServer.h"
#include "ZavoServerClient.h"
#include "ZavoServerControls.h"

class qelProp;

class ServerLibrary {
 public:
  static ServerLibrary& instance();

  void record(const char* call);
  std::vector<std::string> calls() const;

  void holdCreation(bool held);
  bool creationHeld() const;
  void scriptArgs(const std::string& text);
  std::string args() const;
  void failNextUpdate(ZavoServerControls::UpdateFailure failure, const std::string& text);
  // The failure scripted for the next update, taken once.
  std::optional<std::pair<ZavoServerControls::UpdateFailure, std::string>> takeUpdateFailure();

  // Starts both threads (once); `stop` ends the listener and joins them.
  void start();
  void stop();
  // Opens the loopback listener of the line protocol when the library's file (`-cfg`)
  // gives a port; what fails is logged.
  void listen(const std::string& serverFile);
  // The listener's port, 0 when none listens.
  uint16_t listeningPort() const;
  // Runs `task` on the request thread; false when the library is not started.
  bool post(std::function<void()> task);

  void subscribe(qelProp* prop, std::shared_ptr<ZavoServerSubscriber> subscriber);
  void unsubscribe(const std::shared_ptr<ZavoServerSubscriber>& subscriber);
  std::vector<std::shared_ptr<ZavoServerSubscriber>> subscribers(qelProp* prop) const;

  // Fills `out` through the property's data access with `pvssLock` held;
  // false with the failure's text in `error` when that throws.
  static bool readProperty(qelProp* prop, kivData& out, std::string& error);

  // Controls and record back to their defaults.
  void clear();

 private:
  ServerLibrary() = default;
  void serveRequests();
  void serveUpdates();

  mutable std::mutex m_Mutex;
  std::vector<std::string> m_Calls;
  bool m_Held = false;
  std::string m_Args;
  std::optional<std::pair<ZavoServerControls::UpdateFailure, std::string>> m_UpdateFailure;
  std::multimap<qelProp*, std::shared_ptr<ZavoServerSubscriber>> m_Subscribers;

  mutable std::mutex m_TaskMutex;
  std::condition_variable m_TaskCv;
  std::deque<std::function<void()>> m_Tasks;
  bool m_Running = false;
  std::unique_ptr<LineServer> m_Lines;
  std::thread m_RequestThread;
  std::thread m_UpdateThread;
};
