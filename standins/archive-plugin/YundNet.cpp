#include "YundNet.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "YundFile.h"
#include "yundlib_ex.h"

namespace {

using Clock = std::chrono::steady_clock;

// ms, when the settings give none.
constexpr int32_t DEFAULT_MAX_SEND_TIME = 30000;

// One connection with a deadline for everything done on it.
class Connection {
 public:
  Connection(const std::string& host, int32_t port, int32_t limitMs)
      : peer_(host + ":" + std::to_string(port)),
        limitMs_(limitMs),
        deadline_(Clock::now() + std::chrono::milliseconds(limitMs)) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (socket_ >= 0) ::close(socket_);
  }

  void open(const std::string& host, int32_t port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found)
      fail("unknown host");
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const int result = socket_ < 0 ? -1 : ::connect(socket_, found->ai_addr, found->ai_addrlen);
    const int error = errno;
    freeaddrinfo(found);
    if (result == 0) return;
    if (socket_ < 0 || error != EINPROGRESS) fail(std::strerror(error));
    waitFor(POLLOUT);
    int pending = 0;
    socklen_t length = sizeof pending;
    getsockopt(socket_, SOL_SOCKET, SO_ERROR, &pending, &length);
    if (pending != 0) fail(std::strerror(pending));
  }

  void write(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t sent = ::send(socket_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (sent > 0) {
        done += static_cast<size_t>(sent);
      } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        waitFor(POLLOUT);
      } else {
        fail(std::strerror(errno));
      }
    }
  }

  // One line without its line break.
  std::string readLine() {
    std::string line;
    while (true) {
      char c;
      const ssize_t got = ::recv(socket_, &c, 1, 0);
      if (got == 1) {
        if (c == '\n') break;
        if (line.size() == YundNet::MAX_REPLY) fail("reply longer than " + std::to_string(YundNet::MAX_REPLY));
        line += c;
      } else if (got == 0) {
        fail("connection closed without reply");
      } else if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
        waitFor(POLLIN);
      } else {
        fail(std::strerror(errno));
      }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  const std::string& peer() const { return peer_; }

 private:
  [[noreturn]] void fail(const std::string& reason) const { throw netConnFailEx(peer_ + ": " + reason); }

  void waitFor(short events) {
    while (true) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      if (left <= 0) fail("nothing within " + std::to_string(limitMs_) + " ms");
      pollfd entry{socket_, events, 0};
      const int ready = ::poll(&entry, 1, static_cast<int>(left));
      if (ready > 0) return;
      if (ready < 0 && errno != EINTR) fail(std::strerror(errno));
    }
  }

  std::string peer_;
  int32_t limitMs_;
  Clock::time_point deadline_;
  int socket_ = -1;
};

std::string contentOf(const YundFile& file) {
  std::ifstream stream(file.path(), std::ios::binary);
  if (!stream) throw netFileEx(file.path() + ": cannot be read");
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

}  // namespace

void YundNet::send(oManParser* item, bool, int32_t) {
  const CharString host = settings_->tcp_RemoteHost;
  const int32_t port = settings_->tcp_RemotePort;
  const int32_t limit = settings_->tcp_MaxSendTime;
  Connection connection(host.str(), port, limit > 0 ? limit : DEFAULT_MAX_SEND_TIME);
  connection.open(host.str(), port);
  for (const auto& file : item->files) {
    const auto& own = static_cast<const YundFile&>(*file);
    const std::string content = contentOf(own);
    connection.write("FILE " + own.name.str() + " " + std::to_string(content.size()) + "\n" + content);
  }
  connection.write("END\n");
  const std::string line = connection.readLine();
  const std::string word = line.substr(0, line.find(' '));
  const std::string text = connection.peer() + " replied " + line;
  if (word == "OK" || word == "OKSLOW" || word == "DEBUG") {
    for (const auto& file : item->files) std::remove(static_cast<const YundFile&>(*file).path().c_str());
  }
  if (word == "OK") return;
  if (word == "OKSLOW") throw netConnSlowEx(text);
  if (word == "DEBUG") throw netDebugEx(text);
  if (word == "REPEAT") throw netRepeatEx(text);
  if (word == "FILEERROR") throw netFileEx(text);
  if (word == "SUSPEND") throw netSuspendEx(text);
  throw netConnFailEx(connection.peer() + ": unknown reply " + line);
}
