/*
 * Windows Sockets form of the same helpers. Winsock is started once on first use, the missing
 * socketpair is emulated with a loopback TCP connection, and waits use select.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <stdexcept>

#include "LoopbackSockets.h"

namespace loopback {

namespace {

// Windows Sockets must be started before the first socket; the count it keeps is never
// given back, as the test program ends with it.
void startSockets() {
  // The function-local static runs the startup exactly once. A failure is remembered and rethrown
  // on every later call.
  static const bool started = jms_sock::startup();
  if (!started) throw std::runtime_error("WSAStartup failed");
}

}  // namespace

Socket boundSocket(const std::string& ip, uint16_t& port) {
  startSockets();
  const Socket socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket == INVALID_SOCKET) throw std::runtime_error("socket: " + std::to_string(WSAGetLastError()));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  if (::inet_pton(AF_INET, ip.c_str(), &address.sin_addr) != 1 ||
      ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::closesocket(socket);
    throw std::runtime_error("cannot bind " + ip);
  }
  // Winsock's getsockname takes an int length where POSIX takes a socklen_t.
  int length = sizeof address;
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return socket;
}

bool listenOn(Socket socket) {
  return ::listen(socket, 16) == 0;
}

Socket acceptConnection(Socket listener) {
  return ::accept(listener, nullptr, nullptr);
}

void closeSocket(Socket socket) {
  ::closesocket(socket);
}

// Windows has no socketpair: a connection over loopback.
bool connectedPair(Socket& first, Socket& second) {
  uint16_t port = 0;
  const Socket listener = boundSocket("127.0.0.1", port);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  first = ::socket(AF_INET, SOCK_STREAM, 0);
  const bool connected = first != INVALID_SOCKET && listenOn(listener) &&
                         ::connect(first, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  // The listener is closed whether or not the pair was made; only the two ends stay open.
  second = connected ? ::accept(listener, nullptr, nullptr) : INVALID_SOCKET;
  ::closesocket(listener);
  if (second != INVALID_SOCKET) return true;
  // On failure the first end is closed, so nothing is left open.
  if (first != INVALID_SOCKET) ::closesocket(first);
  return false;
}

void setReceiveWindow(Socket socket, int bytes) {
  ::setsockopt(socket, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

void setSendWindow(Socket socket, int bytes) {
  ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes), sizeof bytes);
}

void resetOnClose(Socket socket) {
  const linger abort{1, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

bool resetReachesPeer() {
  // Wine is recognised by the export wine_get_version being present in ntdll.dll.
  return ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") == nullptr;
}

int64_t sendText(Socket socket, const char* text) {
  // No flag is needed because Winsock raises no SIGPIPE. The length is narrowed to int to match
  // Winsock's send.
  return ::send(socket, text, static_cast<int>(std::strlen(text)), 0);
}

int waitReadable(Socket first, Socket second, int milliseconds) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(first, &readable);
  FD_SET(second, &readable);
  timeval timeout;
  // Splits milliseconds into seconds and microseconds; for example, 2500 gives 2 s and 500000 µs.
  // A negative value passes a null timeval, meaning wait without limit.
  timeout.tv_sec = milliseconds / 1000;
  timeout.tv_usec = milliseconds % 1000 * 1000;
  // Winsock ignores select's first argument.
  const int ready = ::select(0, &readable, nullptr, nullptr, milliseconds < 0 ? nullptr : &timeout);
  if (ready <= 0) return ready;
  return (FD_ISSET(first, &readable) ? 1 : 0) | (FD_ISSET(second, &readable) ? 2 : 0);
}

}  // namespace loopback
