/*
 * Runs the loopback broker and the two fake addresses. The constructor binds a listener on a
 * system-chosen port, creates the wake pair, and only then starts the thread that runs run(). That
 * loop waits on the listener or the wake socket and accepts one connection at a time. For each
 * connection, serve reads a whole request (the head up to the empty line plus Content-length body
 * bytes), records it under the mutex, calls the callback, answers from the current script, then
 * closes the connection and counts it. The destructor writes one byte to the wake pair to end the
 * loop before it joins the thread.
 */
#include "LoopbackBroker.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace loopback {

namespace {

using std::chrono::milliseconds;

// No wait of the broker is longer than this, so nothing hangs.
constexpr milliseconds kLongestWait{5000};
// In slow mode each receive asks for at most 4096 bytes, and the listener asks for an 8192-byte
// receive buffer. Large requests therefore make the sender wait on a full window.
constexpr std::size_t kSlowPiece = 4096;
constexpr int kSlowWindow = 8192;

std::string joinAddress(const std::string& ip, uint16_t port) {
  return ip + ":" + std::to_string(port);
}

// Compares two header names ignoring case. Each char is cast to unsigned char first because
// std::tolower is undefined for negative values other than EOF.
bool sameLetters(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

// Walks the head one CRLF-separated line at a time and returns the first line whose name before
// the colon matches, ignoring case, with leading spaces dropped. For example, "Content-length:
// 42" gives "42". The request line has no colon and is skipped. A header with no value, or a
// missing header, gives "".
std::string Request::header(const std::string& name) const {
  std::size_t start = 0;
  while (start < head.size()) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(start, end - start);
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos && sameLetters(line.substr(0, colon), name)) {
      const std::size_t value = line.find_first_not_of(' ', colon + 1);
      return value == std::string::npos ? std::string() : line.substr(value);
    }
    // Skips the CRLF. After the last line, end equals the head size, so start goes past it and the
    // loop ends.
    start = end + 2;
  }
  return {};
}

// Without an empty line, the whole text is treated as the head and the body is empty.
Request splitRequest(const std::string& raw) {
  const std::size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos) return {raw, {}};
  return {raw.substr(0, end), raw.substr(end + 4)};
}

LoopbackBroker::LoopbackBroker(const std::string& ip, Reply reply) : ip_(ip), reply_(reply) {
  // boundSocket writes the chosen port into port_ and throws if the address cannot be bound.
  listener_ = boundSocket(ip, port_);
  if (!listenOn(listener_) || !connectedPair(wake_[0], wake_[1])) {
    closeSocket(listener_);
    throw std::runtime_error("cannot listen on " + ip);
  }
  // The thread starts last because run() reads listener_ and wake_[0], which must already exist.
  thread_ = std::thread([this] { run(); });
}

LoopbackBroker::~LoopbackBroker() {
  // The byte makes run()'s wait report the stop bit, so the thread returns and join can finish.
  if (sendText(wake_[1], "s") != 1) std::perror("broker wake");
  thread_.join();
  closeSocket(listener_);
  closeSocket(wake_[0]);
  closeSocket(wake_[1]);
}

void LoopbackBroker::setSlowReader(bool slow) {
  // The buffer size is set on the listener, so only connections accepted afterwards inherit it.
  if (slow) setReceiveWindow(listener_, kSlowWindow);
  slow_ = slow;
}

std::string LoopbackBroker::address() const {
  return joinAddress(ip_, port_);
}

void LoopbackBroker::setOnRequest(std::function<void(const std::string&)> callback) {
  const std::lock_guard<std::mutex> lock(mutex_);
  onRequest_ = std::move(callback);
}

std::vector<std::string> LoopbackBroker::requests() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

// The predicate is checked first and after every wake-up, so a count already reached returns true
// at once. The result is false only when the time-out expires first.
bool LoopbackBroker::waitForConnections(std::size_t count, milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return served_.wait_for(lock, timeout, [&] { return connectionsServed_ >= count; });
}

// The result is true only when the socket alone is ready. A stop signal, even together with data,
// gives false.
bool LoopbackBroker::waitReadable(Socket socket, milliseconds timeout) const {
  return loopback::waitReadable(socket, wake_[0], static_cast<int>(timeout.count())) == 1;
}

void LoopbackBroker::run() {
  try {
    for (;;) {
      // A time-out of -1 waits with no limit, so only a connection or the stop byte wakes this
      // wait.
      const int ready = loopback::waitReadable(listener_, wake_[0], -1);
      if (ready < 0) throw std::runtime_error("waiting for connections failed");
      // The stop is checked before accepting, so a pending connection is not served once the
      // destructor has begun.
      if ((ready & 2) != 0) return;
      const Socket connection = acceptConnection(listener_);
      if (connection == kNoSocket) continue;
      serve(connection);
      // The connection is closed before it is counted, so waitForConnections reports connections
      // that are both served and closed.
      closeSocket(connection);
      {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++connectionsServed_;
      }
      served_.notify_all();
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "loopback broker stopped: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "loopback broker stopped\n");
  }
}

void LoopbackBroker::serve(Socket connection) {
  std::string request;
  if (!readRequest(connection, request)) return;
  // The count grows even when recording is off, so requestCount still works in long runs.
  ++requestCount_;
  std::function<void(const std::string&)> callback;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (recording_) requests_.push_back(request);
    // The callback is copied under the lock and called outside it, so it may call requests() or
    // setOnRequest without deadlocking on the non-recursive mutex.
    callback = onRequest_;
  }
  if (callback) callback(request);
  answer(connection);
}

bool LoopbackBroker::readRequest(Socket connection, std::string& request) {
  // The total request length, or npos until the end of the head has been seen.
  std::size_t expected = std::string::npos;
  char piece[16384];
  while (expected == std::string::npos || request.size() < expected) {
    if (!waitReadable(connection, kLongestWait)) return false;
    const std::size_t want = slow_ ? kSlowPiece : sizeof piece;
    const int64_t got = jms_sock::receive(connection, piece, want);
    // A result of 0 means the client closed before the request was complete; a negative result is
    // an error. Both count as the client having gone away.
    if (got <= 0) return false;
    request.append(piece, static_cast<std::size_t>(got));
    if (slow_) std::this_thread::sleep_for(milliseconds(1));
    const std::size_t headEnd = request.find("\r\n\r\n");
    if (expected == std::string::npos && headEnd != std::string::npos) {
      const Request parts = splitRequest(request);
      // Worked example: if the empty line starts at 300 and Content-length is 120, the expected
      // length is 300 + 4 + 120 = 424. A missing header parses as 0, so the request is the head
      // alone.
      expected = headEnd + 4 + std::strtoul(parts.header("Content-length").c_str(), nullptr, 10);
    }
  }
  return true;
}

void LoopbackBroker::answer(Socket connection) {
  // reply_ is atomic, so a setReply from the test thread applies to the next connection that is
  // answered.
  switch (reply_.load()) {
    case Reply::Ok10:
      sendText(connection, "HTTP/1.0 200 OK\r\nContent-type: text/plain\r\n\r\n");
      break;
    case Reply::Ok11:
      sendText(connection, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      break;
    case Reply::Forbidden:
      sendText(connection, "HTTP/1.0 403 Forbidden\r\n\r\n");
      break;
    case Reply::Unauthorized:
      sendText(connection, "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n");
      break;
    case Reply::ServerError:
      sendText(connection, "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
      break;
    case Reply::TooShort:
      sendText(connection, "HTTP/1.0 2");
      break;
    case Reply::Garbage:
      sendText(connection, "<html>no status here</html>\r\n");
      break;
    // Nothing is sent; run() then closes the connection.
    case Reply::Close:
      break;
    case Reply::Silence:
      awaitClose(connection);
      break;
    case Reply::Reset:
      // The close in run() then aborts the connection instead of ending it.
      resetOnClose(connection);
      break;
    case Reply::Split:
      // The 5 ms pause sends the status line as two separate writes.
      sendText(connection, "HTTP/1.0 2");
      std::this_thread::sleep_for(milliseconds(5));
      sendText(connection, "00 OK\r\n\r\n");
      break;
    case Reply::BareStatus:
      sendText(connection, "HTTP/1.0 200");
      awaitClose(connection);
      break;
    case Reply::HalfStatus:
      sendText(connection, "HTTP/1.0 2");
      awaitClose(connection);
      break;
  }
}

// Drops incoming bytes until the client closes, an error occurs, 5 s pass without data, or the
// broker is stopped.
void LoopbackBroker::awaitClose(Socket connection) const {
  char rest[256];
  while (waitReadable(connection, kLongestWait) && jms_sock::receive(connection, rest, sizeof rest) > 0) {
  }
}

// The socket is bound but never listened on, so connections are refused while the port stays
// reserved for the lifetime of this object.
RefusingAddress::RefusingAddress(const std::string& ip) : ip_(ip) {
  socket_ = boundSocket(ip, port_);
}

RefusingAddress::~RefusingAddress() {
  closeSocket(socket_);
}

std::string RefusingAddress::address() const {
  return joinAddress(ip_, port_);
}

// Listens with a backlog but never accepts, so connections are queued and then left unanswered.
BlackHole::BlackHole(const std::string& ip) : ip_(ip) {
  socket_ = boundSocket(ip, port_);
  if (!listenOn(socket_)) {
    closeSocket(socket_);
    throw std::runtime_error("cannot listen on " + ip);
  }
}

BlackHole::~BlackHole() {
  closeSocket(socket_);
}

std::string BlackHole::address() const {
  return joinAddress(ip_, port_);
}

}  // namespace loopback
