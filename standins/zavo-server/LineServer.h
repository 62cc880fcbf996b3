// The server stand-in's loopback listener: clients of other processes speak the line
// protocol (README.md) on 127.0.0.1 and reach the published properties the way the
// in-process clients do (ZavoServerClient): reads on the library's request thread under
// `pvssLock`, sets through the set queue that the manager's main loop drains.
//
// One thread polls the listener and every client, and serves only the clients that the poll
// or a queued line names. Replies and updates come from the library's threads and the
// manager's main thread; they only queue a line for the client (never blocking: a client
// whose queue is full is dropped) and wake the poll.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class LineClient;
class LineWaker;

class LineServer {
 public:
  // Clients served at once; one more is told so and closed.
  static constexpr size_t MAX_CLIENTS = 1024;
  // Lines waiting to be sent to one client; one more drops it.
  static constexpr size_t MAX_QUEUED_LINES = 256;
  static constexpr size_t MAX_SUBSCRIPTIONS = 64;

  // Listens on 127.0.0.1:port (0: any free port) and starts serving. Throws
  // std::runtime_error when the port cannot be bound.
  explicit LineServer(uint16_t port);
  ~LineServer();
  LineServer(const LineServer&) = delete;
  LineServer& operator=(const LineServer&) = delete;

  uint16_t port() const { return port_; }

  // While the process may open no more files, new clients wait in the listen queue and the
  // listener is tried again only after ACCEPT_PAUSE_MS on the toolkit's clock (steadyTimeMs).
  static constexpr int64_t ACCEPT_PAUSE_MS = 100;
  // What the listener did out of files, for tests: the accepts refused for lack of files and
  // the turns of the poll while the listener was left aside.
  struct OutOfFiles {
    uint32_t refusedAccepts = 0;
    uint32_t pausedTurns = 0;
  };
  OutOfFiles outOfFiles() const { return {refusedAccepts_, pausedTurns_}; }

 private:
  void run();
  // Takes the connections waiting, a few at a time; false when the process may open no more
  // files.
  bool accept();
  void closeClient(size_t index);

  int listener_ = -1;
  uint16_t port_ = 0;
  std::shared_ptr<LineWaker> waker_;
  std::atomic<bool> stopping_{false};
  std::atomic<uint32_t> refusedAccepts_{0};
  std::atomic<uint32_t> pausedTurns_{0};
  // Told once until an accept succeeds again; the poll thread's.
  bool outOfFilesTold_ = false;
  std::vector<std::shared_ptr<LineClient>> clients_;  // the poll thread's
  std::thread thread_;
};
