#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "Sockets.h"

namespace yund_sockets {

int lastError() {
  return errno;
}

std::string errorText(int error) {
  return std::strerror(error);
}

Handle startConnect(const std::string& host, int32_t port, int& error) {
  addrinfo hints{};
  // Only IPv4 is looked up, matching the AF_INET socket created below.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    // -1 is not an errno value, so the caller can tell a failed name look-up from a socket error.
    error = -1;
    return kNone;
  }
  // Non-blocking from creation, so connect returns at once, usually with EINPROGRESS.
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  const int result = socket < 0 ? -1 : ::connect(socket, found->ai_addr, found->ai_addrlen);
  // Read errno before freeaddrinfo, which may change it.
  error = result == 0 ? 0 : errno;
  freeaddrinfo(found);
  return socket;
}

bool connectPending(int error) {
  return error == EINPROGRESS;
}

int connectError(Handle socket) {
  int pending = 0;
  socklen_t length = sizeof pending;
  // After a non-blocking connect becomes writable, SO_ERROR holds its outcome: 0 on success, else
  // the errno it failed with.
  if (getsockopt(static_cast<int>(socket), SOL_SOCKET, SO_ERROR, &pending, &length) != 0) return errno;
  return pending;
}

bool wouldBlock(int error) {
  // EINTR counts as "try again" here, so callers simply wait and retry.
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

int waitFor(Handle socket, bool writable, int milliseconds) {
  pollfd entry{static_cast<int>(socket), static_cast<short>(writable ? POLLOUT : POLLIN), 0};
  const int ready = ::poll(&entry, 1, milliseconds);
  // A signal is reported like a timeout (0), and the caller loops with its remaining time.
  if (ready < 0 && errno == EINTR) return 0;
  return ready > 0 ? 1 : ready;
}

int64_t sendSome(Handle socket, const char* data, std::size_t size) {
  for (;;) {
    // MSG_NOSIGNAL makes a closed peer give EPIPE instead of raising SIGPIPE.
    const ssize_t sent = ::send(static_cast<int>(socket), data, size, MSG_NOSIGNAL);
    if (sent >= 0 || errno != EINTR) return sent;
  }
}

int64_t receiveSome(Handle socket, char* data, std::size_t size) {
  for (;;) {
    const ssize_t got = ::recv(static_cast<int>(socket), data, size, 0);
    if (got >= 0 || errno != EINTR) return got;
  }
}

void close(Handle socket) {
  ::close(static_cast<int>(socket));
}

void shutdownSending(Handle socket) {
  ::shutdown(static_cast<int>(socket), SHUT_WR);
}

Handle boundLoopback(uint16_t& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  const int on = 1;
  // SO_REUSEADDR lets a port still in TIME_WAIT be bound again.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose. getsockname then reads the chosen port back, so 0 in gives,
  // say, 49152 out.
  address.sin_port = htons(port);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = errno;
    ::close(fd);
    throw std::runtime_error("bind 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(error));
  }
  port = ntohs(address.sin_port);
  return fd;
}

bool listen(Handle socket) {
  // A backlog of 8 pending connections.
  return ::listen(static_cast<int>(socket), 8) == 0;
}

Handle accept(Handle listener) {
  return ::accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_CLOEXEC);
}

bool connectedPair(Handle& first, Handle& second) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  first = ends[0];
  second = ends[1];
  return true;
}

void resetOnClose(Handle socket) {
  // Lingering on with a zero timeout makes close send a reset instead of a normal end.
  const linger abort{1, 0};
  setsockopt(static_cast<int>(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

bool resetReachesPeer() {
  return true;
}

int waitEitherReadable(Handle first, Handle second) {
  for (;;) {
    pollfd entries[2] = {{static_cast<int>(first), POLLIN, 0}, {static_cast<int>(second), POLLIN, 0}};
    const int ready = ::poll(entries, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return -1;
    // A bit mask: 1 for first readable, 2 for second, 3 for both.
    return (entries[0].revents != 0 ? 1 : 0) | (entries[1].revents != 0 ? 2 : 0);
  }
}

}  // namespace yund_sockets
