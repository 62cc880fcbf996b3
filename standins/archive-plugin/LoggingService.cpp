#include "LoggingService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// A socket bound to 127.0.0.1:`port`; its port is written back.
int boundSocket(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    ::close(fd);
    throw std::runtime_error(std::string("bind: ") + std::strerror(error));
  }
  port = ntohs(address.sin_port);
  return fd;
}

void writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t sent = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (sent <= 0 && errno != EINTR) return;
    if (sent > 0) done += static_cast<size_t>(sent);
  }
}

}  // namespace

LoggingService::LoggingService(uint16_t port) : port_(port) {
  listener_ = boundSocket(port_);
  if (::listen(listener_, 8) != 0 || ::pipe(wake_) != 0) {
    const int error = errno;
    ::close(listener_);
    throw std::runtime_error(std::string("listen: ") + std::strerror(error));
  }
  thread_ = std::thread([this] { run(); });
}

LoggingService::~LoggingService() {
  const char stop = 's';
  while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  ::close(listener_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

void LoggingService::script(const std::vector<std::string>& entries) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.insert(script_.end(), entries.begin(), entries.end());
}

std::vector<ReceivedFile> LoggingService::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

size_t LoggingService::deliveries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return deliveries_;
}

bool LoggingService::waitForDeliveries(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return answered_.wait_for(lock, timeout, [&] { return deliveries_ >= count; });
}

std::string LoggingService::nextEntry() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (script_.empty()) return "OK";
  std::string entry = script_.front();
  script_.pop_front();
  return entry;
}

bool LoggingService::waitReadable(int socket) const {
  while (true) {
    pollfd entries[2] = {{socket, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    const int ready = ::poll(entries, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || entries[1].revents != 0) return false;
    if (entries[0].revents != 0) return true;
  }
}

void LoggingService::run() {
  while (waitReadable(listener_)) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    serve(connection);
    ::close(connection);
  }
}

void LoggingService::serve(int connection) {
  std::vector<ReceivedFile> files;
  std::string refusal;
  const bool whole = readDelivery(connection, files, refusal);
  // A refused delivery comes again whole: none of its files is kept.
  if (!refusal.empty()) files.clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    received_.insert(received_.end(), files.begin(), files.end());
  }
  if (whole) {
    const std::string entry = refusal.empty() ? nextEntry() : "FILEERROR " + refusal;
    if (entry == "silence") {
      // Until the client closes, or the service stops.
      std::string ignored;
      while (readBytes(connection, ignored, 1)) ignored.clear();
    } else if (entry == "reset") {
      const linger abort{1, 0};
      setsockopt(connection, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    } else if (entry != "close") {
      writeAll(connection, entry + "\n");
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  ++deliveries_;
  answered_.notify_all();
}

bool LoggingService::readDelivery(int connection, std::vector<ReceivedFile>& files, std::string& refusal) {
  std::string line;
  while (readLine(connection, line, MAX_NAME + 32)) {
    if (line == "END") return true;
    // "FILE <name> <length>"
    const size_t blank = line.rfind(' ');
    if (line.compare(0, 5, "FILE ") != 0 || blank <= 5) return false;
    ReceivedFile file;
    file.name = line.substr(5, blank - 5);
    char* end = nullptr;
    const unsigned long long length = std::strtoull(line.c_str() + blank + 1, &end, 10);
    if (*end != '\0') return false;
    if (length > MAX_FILE || file.name.size() > MAX_NAME) {
      if (refusal.empty()) {
        refusal = length > MAX_FILE ? "a file of " + std::to_string(length) + " bytes is over the limit of " +
                                          std::to_string(MAX_FILE)
                                    : "a file name of " + std::to_string(file.name.size()) +
                                          " characters is over the limit of " + std::to_string(MAX_NAME);
      }
      if (!skipBytes(connection, length)) return false;
    } else {
      if (!readBytes(connection, file.content, static_cast<size_t>(length))) return false;
      files.push_back(std::move(file));
    }
    line.clear();
  }
  return false;
}

bool LoggingService::skipBytes(int connection, unsigned long long length) {
  constexpr size_t CHUNK = 64 * 1024;
  std::string chunk;
  while (length > 0) {
    const size_t part = static_cast<size_t>(std::min<unsigned long long>(length, CHUNK));
    chunk.clear();
    if (!readBytes(connection, chunk, part)) return false;
    length -= part;
  }
  return true;
}

bool LoggingService::readLine(int connection, std::string& line, size_t limit) {
  std::string c;
  while (line.size() <= limit && readBytes(connection, c, 1)) {
    if (c[0] == '\n') return true;
    line += c[0];
    c.clear();
  }
  return false;
}

bool LoggingService::readBytes(int connection, std::string& data, size_t length) {
  char buffer[4096];
  while (length > 0) {
    if (!waitReadable(connection)) return false;
    const ssize_t got = ::recv(connection, buffer, std::min(length, sizeof buffer), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data.append(buffer, static_cast<size_t>(got));
    length -= static_cast<size_t>(got);
  }
  return true;
}

RefusingPort::RefusingPort() {
  socket_ = boundSocket(port_);
}

RefusingPort::~RefusingPort() {
  ::close(socket_);
}
