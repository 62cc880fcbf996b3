#include "LoopbackBroker.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace loopback {

namespace {

using std::chrono::milliseconds;

// No wait of the broker is longer than this, so nothing hangs.
constexpr milliseconds kLongestWait{5000};
constexpr std::size_t kSlowPiece = 4096;
constexpr int kSlowWindow = 8192;

// A stream socket bound to ip with a port from the system.
int boundSocket(const std::string& ip, uint16_t& port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 ||
      ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket);
    throw std::runtime_error("cannot bind " + ip);
  }
  socklen_t length = sizeof address;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return socket;
}

std::string joinAddress(const std::string& ip, uint16_t port) {
  return ip + ":" + std::to_string(port);
}

void sendText(int connection, const char* text) {
  ::send(connection, text, std::strlen(text), MSG_NOSIGNAL);
}

}  // namespace

std::string Request::header(const std::string& name) const {
  std::size_t start = 0;
  while (start < head.size()) {
    std::size_t end = head.find("\r\n", start);
    if (end == std::string::npos) end = head.size();
    const std::string line = head.substr(start, end - start);
    const std::size_t colon = line.find(':');
    if (colon == name.size() && ::strncasecmp(line.c_str(), name.c_str(), colon) == 0) {
      const std::size_t value = line.find_first_not_of(' ', colon + 1);
      return value == std::string::npos ? std::string() : line.substr(value);
    }
    start = end + 2;
  }
  return {};
}

Request splitRequest(const std::string& raw) {
  const std::size_t end = raw.find("\r\n\r\n");
  if (end == std::string::npos) return {raw, {}};
  return {raw.substr(0, end), raw.substr(end + 4)};
}

LoopbackBroker::LoopbackBroker(const std::string& ip, Reply reply) : ip_(ip), reply_(reply) {
  listener_ = boundSocket(ip, port_);
  if (::listen(listener_, 16) != 0 || ::pipe2(wake_, O_CLOEXEC) != 0) {
    ::close(listener_);
    throw std::runtime_error("cannot listen on " + ip);
  }
  thread_ = std::thread([this] { run(); });
}

LoopbackBroker::~LoopbackBroker() {
  const char stop = 's';
  if (::write(wake_[1], &stop, 1) != 1) std::perror("broker wake");
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void LoopbackBroker::setSlowReader(bool slow) {
  if (slow) ::setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &kSlowWindow, sizeof kSlowWindow);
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

bool LoopbackBroker::waitForConnections(std::size_t count, milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return served_.wait_for(lock, timeout, [&] { return connectionsServed_ >= count; });
}

bool LoopbackBroker::waitReadable(int socket, milliseconds timeout) const {
  pollfd entries[2] = {{socket, POLLIN, 0}, {wake_[0], POLLIN, 0}};
  const int ready = ::poll(entries, 2, static_cast<int>(timeout.count()));
  return ready > 0 && entries[1].revents == 0 && entries[0].revents != 0;
}

void LoopbackBroker::run() {
  try {
    for (;;) {
      pollfd entries[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (::poll(entries, 2, -1) < 0) {
        if (errno == EINTR) continue;
        throw std::runtime_error("poll: " + std::string(std::strerror(errno)));
      }
      if (entries[1].revents != 0) return;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      serve(connection);
      ::close(connection);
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

void LoopbackBroker::serve(int connection) {
  std::string request;
  if (!readRequest(connection, request)) return;
  ++requestCount_;
  std::function<void(const std::string&)> callback;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (recording_) requests_.push_back(request);
    callback = onRequest_;
  }
  if (callback) callback(request);
  answer(connection);
}

bool LoopbackBroker::readRequest(int connection, std::string& request) {
  std::size_t expected = std::string::npos;
  char piece[16384];
  while (expected == std::string::npos || request.size() < expected) {
    if (!waitReadable(connection, kLongestWait)) return false;
    const std::size_t want = slow_ ? kSlowPiece : sizeof piece;
    const ssize_t got = ::recv(connection, piece, want, 0);
    if (got <= 0) return false;
    request.append(piece, static_cast<std::size_t>(got));
    if (slow_) std::this_thread::sleep_for(milliseconds(1));
    const std::size_t headEnd = request.find("\r\n\r\n");
    if (expected == std::string::npos && headEnd != std::string::npos) {
      const Request parts = splitRequest(request);
      expected = headEnd + 4 + std::strtoul(parts.header("Content-length").c_str(), nullptr, 10);
    }
  }
  return true;
}

void LoopbackBroker::answer(int connection) {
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
    case Reply::TooShort:
      sendText(connection, "HTTP/1.0 2");
      break;
    case Reply::Garbage:
      sendText(connection, "<html>no status here</html>\r\n");
      break;
    case Reply::Close:
      break;
    case Reply::Silence:
      awaitClose(connection);
      break;
    case Reply::Reset: {
      const linger abort{1, 0};
      ::setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
      break;
    }
    case Reply::Split:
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

void LoopbackBroker::awaitClose(int connection) const {
  char rest[256];
  while (waitReadable(connection, kLongestWait) && ::recv(connection, rest, sizeof rest, 0) > 0) {
  }
}

RefusingAddress::RefusingAddress(const std::string& ip) : ip_(ip) {
  socket_ = boundSocket(ip, port_);
}

RefusingAddress::~RefusingAddress() {
  ::close(socket_);
}

std::string RefusingAddress::address() const {
  return joinAddress(ip_, port_);
}

BlackHole::BlackHole(const std::string& ip) : ip_(ip) {
  socket_ = boundSocket(ip, port_);
  if (::listen(socket_, 16) != 0) {
    ::close(socket_);
    throw std::runtime_error("cannot listen on " + ip);
  }
}

BlackHole::~BlackHole() {
  ::close(socket_);
}

std::string BlackHole::address() const {
  return joinAddress(ip_, port_);
}

}  // namespace loopback
