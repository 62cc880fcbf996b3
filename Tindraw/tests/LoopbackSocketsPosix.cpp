/*
 * POSIX form of the loopback socket helpers, built on BSD sockets and poll. Every socket is
 * created close-on-exec.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "LoopbackSockets.h"

namespace loopback {

// Binding to port 0 lets the kernel choose a free port, which getsockname then reads back into
// port.
Socket boundSocket(const std::string& ip, uint16_t& port) {
  const Socket socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

bool listenOn(Socket socket) {
  return ::listen(socket, 16) == 0;
}

Socket acceptConnection(Socket listener) {
  return ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

void closeSocket(Socket socket) {
  ::close(socket);
}

// A Unix-domain pair, used as the broker's wake signal.
bool connectedPair(Socket& first, Socket& second) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  first = ends[0];
  second = ends[1];
  return true;
}

void setReceiveWindow(Socket socket, int bytes) {
  ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void setSendWindow(Socket socket, int bytes) {
  ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

void resetOnClose(Socket socket) {
  // A linger time-out of zero on an enabled linger makes close send a reset.
  const linger abort{1, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

bool resetReachesPeer() {
  return true;
}

// MSG_NOSIGNAL makes a send to a closed peer return -1 instead of raising SIGPIPE and ending the
// test program.
int64_t sendText(Socket socket, const char* text) {
  return ::send(socket, text, std::strlen(text), MSG_NOSIGNAL);
}

// A poll interrupted by a signal is restarted with the full time-out. Any revents counts as ready,
// including hang-up or error, so a closed peer wakes the wait too. For example, only the second
// socket ready gives 2.
int waitReadable(Socket first, Socket second, int milliseconds) {
  for (;;) {
    pollfd entries[2] = {{first, POLLIN, 0}, {second, POLLIN, 0}};
    const int ready = ::poll(entries, 2, milliseconds);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return ready;
    return (entries[0].revents != 0 ? 1 : 0) | (entries[1].revents != 0 ? 2 : 0);
  }
}

}  // namespace loopback
