// The server stand-in's process-wide state behind its entry points: the
// record of calls, the test controls, the library's two threads (client
// requests, asynchronous updates) and the subscriptions.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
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
  // gives a port; what fails is logged. A port that cannot be had (in use) is tried again
  // every LISTEN_RETRY_MS until it is had or the library stops: logged at the first
  // failure and once listening.
  void listen(const std::string& serverFile);
  static constexpr int64_t LISTEN_RETRY_MS = 1000;
  // The listener's port, 0 when none listens.
  uint16_t listeningPort() const;
  // The listener's record of its time out of files; zeros when none listens.
  LineServer::OutOfFiles lineOutOfFiles() const;
  // The attempts to open it since the last start, each counted once it has ended: with the
  // listener kept or failed.
  uint32_t listenAttempts() const { return m_ListenAttempts; }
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
  // True once the listener is open or the library has stopped; a failure is logged when
  // `logFailure` is set.
  bool openListener(uint16_t port, bool logFailure);
  // Tries again every LISTEN_RETRY_MS after the attempt at `tried` (steadyTimeMs).
  void retryListen(uint16_t port, int64_t tried);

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
  std::condition_variable m_StopCv;  // wakes the listen retries when the library stops
  std::thread m_ListenThread;
  std::atomic<uint32_t> m_ListenAttempts{0};
  std::thread m_RequestThread;
  std::thread m_UpdateThread;
};
