// An HTTP broker on a loopback address, serving one connection at a time on
// its own thread: it records every request byte for byte and answers from a
// script. Also addresses that refuse connections or never accept them.
#ifndef TINDRAW_TESTS_LOOPBACK_BROKER_H
#define TINDRAW_TESTS_LOOPBACK_BROKER_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackSockets.h"

namespace loopback {

enum class Reply {
  Ok10,          // "HTTP/1.0 200 OK" with headers
  Ok11,          // "HTTP/1.1 200 OK" with headers
  Forbidden,     // status 403
  Unauthorized,  // status 401, as for a wrong password
  ServerError,   // status 500
  TooShort,      // fewer bytes than a status line
  Garbage,       // a line that is no HTTP status
  Close,         // closes without a reply
  Silence,       // never answers; waits for the client to close
  Reset,         // aborts the connection
  Split,         // the status line in two pieces with a pause between
  BareStatus,    // exactly "HTTP/1.0 200", then silence until the client closes
  HalfStatus,    // "HTTP/1.0 2", then silence until the client closes
};

// One recorded request, split at the empty line.
struct Request {
  std::string head;
  std::string body;
  // The value of a header line of the head ("" when missing).
  std::string header(const std::string& name) const;
};
Request splitRequest(const std::string& raw);

class LoopbackBroker {
 public:
  explicit LoopbackBroker(const std::string& ip = "127.0.0.1", Reply reply = Reply::Ok10);
  ~LoopbackBroker();
  LoopbackBroker(const LoopbackBroker&) = delete;
  LoopbackBroker& operator=(const LoopbackBroker&) = delete;

  // "ip:port", as a broker list names it.
  std::string address() const;
  uint16_t port() const { return port_; }

  void setReply(Reply reply) { reply_ = reply; }
  // Reads requests in small pieces with pauses, through a small receive
  // window (connections accepted from now on).
  void setSlowReader(bool slow);
  // Off: requests are counted, not kept (long benchmark runs).
  void setRecording(bool recording) { recording_ = recording; }
  // Called on the broker's thread with every complete request.
  void setOnRequest(std::function<void(const std::string&)> callback);

  std::vector<std::string> requests() const;
  std::size_t requestCount() const { return requestCount_; }
  // Waits until this many connections have been served and closed.
  bool waitForConnections(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  void run();
  void serve(Socket connection);
  // Reads one request: false when the client went away first.
  bool readRequest(Socket connection, std::string& request);
  void answer(Socket connection);
  // Reads and drops whatever comes until the client closes.
  void awaitClose(Socket connection) const;
  // Waits for the socket or the stop signal: true when the socket is ready.
  bool waitReadable(Socket socket, std::chrono::milliseconds timeout) const;

  std::string ip_;
  Socket listener_ = kNoSocket;
  // The stop signal: a byte written to the second end wakes waits on the first.
  Socket wake_[2] = {kNoSocket, kNoSocket};
  uint16_t port_ = 0;
  std::atomic<Reply> reply_;
  std::atomic<bool> slow_{false};
  std::atomic<bool> recording_{true};
  std::atomic<std::size_t> requestCount_{0};
  mutable std::mutex mutex_;
  mutable std::condition_variable served_;
  std::size_t connectionsServed_ = 0;
  std::vector<std::string> requests_;
  std::function<void(const std::string&)> onRequest_;
  std::thread thread_;
};

// A bound address nobody listens on: connections are refused at once.
class RefusingAddress {
 public:
  explicit RefusingAddress(const std::string& ip = "127.0.0.1");
  ~RefusingAddress();
  RefusingAddress(const RefusingAddress&) = delete;
  RefusingAddress& operator=(const RefusingAddress&) = delete;
  std::string address() const;

 private:
  std::string ip_;
  Socket socket_ = kNoSocket;
  uint16_t port_ = 0;
};

// A listener that never accepts: connections complete in the kernel and
// then nothing ever answers.
class BlackHole {
 public:
  explicit BlackHole(const std::string& ip = "127.0.0.1");
  ~BlackHole();
  BlackHole(const BlackHole&) = delete;
  BlackHole& operator=(const BlackHole&) = delete;
  std::string address() const;

 private:
  std::string ip_;
  Socket socket_ = kNoSocket;
  uint16_t port_ = 0;
};

}  // namespace loopback

#endif
