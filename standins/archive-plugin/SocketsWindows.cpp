/*
 * Wraps Windows Sockets behind the same calls as the POSIX file, starting the library once before
 * the first socket. Sizes are clamped to the int that send and recv take. Connect failures are
 * caught through select's exception set. connectedPair is built from a loopback listener and a
 * client connection. Errors are WSAGetLastError codes, which errorText turns into system message
 * text.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <climits>
#include <stdexcept>

#include "Sockets.h"

namespace yund_sockets {

namespace {

// Windows Sockets must be started before the first socket; the count it keeps is given
// back when the process ends.
void startSockets() {
  // A function-local static runs WSAStartup only once, even with several threads.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup failed");
}

SOCKET native(Handle socket) {
  return static_cast<SOCKET>(socket);
}

int clampedSize(std::size_t size) {
  // Sizes at or above INT_MAX are cut to INT_MAX. The callers loop, so the rest goes in later
  // calls.
  return size < static_cast<std::size_t>(INT_MAX) ? static_cast<int>(size) : INT_MAX;
}

}  // namespace

int lastError() {
  return WSAGetLastError();
}

std::string errorText(int error) {
  char text[256] = {0};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      static_cast<DWORD>(error), 0, text, sizeof text - 1, nullptr);
  std::string message(text, length);
  // System messages end in a period and CR/LF, which are stripped so they can be put inside longer
  // texts.
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
    message.pop_back();
  // When the system has no message for the code, the number itself is given.
  return message.empty() ? "error " + std::to_string(error) : message;
}

Handle startConnect(const std::string& host, int32_t port, int& error) {
  startSockets();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) {
    error = -1;
    return kNone;
  }
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, 0);
  u_long on = 1;
  int result = -1;
  // If switching to non-blocking fails, result stays -1 and the error is whatever WSAGetLastError
  // reports.
  if (socket != INVALID_SOCKET && ioctlsocket(socket, FIONBIO, &on) == 0) {
    result = ::connect(socket, found->ai_addr, static_cast<int>(found->ai_addrlen));
  }
  error = result == 0 ? 0 : WSAGetLastError();
  freeaddrinfo(found);
  return socket == INVALID_SOCKET ? kNone : static_cast<Handle>(socket);
}

bool connectPending(int error) {
  // On Windows a non-blocking connect usually reports WSAEWOULDBLOCK rather than WSAEINPROGRESS.
  return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS;
}

int connectError(Handle socket) {
  int pending = 0;
  int length = sizeof pending;
  if (getsockopt(native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &length) != 0)
    return WSAGetLastError();
  return pending;
}

bool wouldBlock(int error) {
  return error == WSAEWOULDBLOCK;
}

int waitFor(Handle socket, bool writable, int milliseconds) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(native(socket), &set);
  // Windows reports a failed connect in the exception set, never as writable.
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(native(socket), &failed);
  timeval timeout;
  timeout.tv_sec = milliseconds / 1000;
  // The milliseconds are split into seconds and microseconds, so 2500 gives 2 s and 500000 µs.
  timeout.tv_usec = milliseconds % 1000 * 1000;
  // The first argument is ignored on Windows. A failed connect wakes select through the exception
  // set, and the caller then reads SO_ERROR.
  const int ready = ::select(0, writable ? nullptr : &set, writable ? &set : nullptr,
                             writable ? &failed : nullptr, &timeout);
  return ready > 0 ? 1 : ready;
}

int64_t sendSome(Handle socket, const char* data, std::size_t size) {
  return ::send(native(socket), data, clampedSize(size), 0);
}

int64_t receiveSome(Handle socket, char* data, std::size_t size) {
  return ::recv(native(socket), data, clampedSize(size), 0);
}

void close(Handle socket) {
  ::closesocket(native(socket));
}

void shutdownSending(Handle socket) {
  ::shutdown(native(socket), SD_SEND);
}

Handle boundLoopback(uint16_t& port) {
  startSockets();
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, 0);
  if (socket == INVALID_SOCKET) throw std::runtime_error("socket: " + errorText(WSAGetLastError()));
  // Windows lets SO_REUSEADDR take over a port in use; its exclusive use keeps it ours.
  const BOOL on = TRUE;
  // SO_EXCLUSIVEADDRUSE stops another socket from binding the same port while this one holds it.
  setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  int length = sizeof address;
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const int error = WSAGetLastError();
    ::closesocket(socket);
    throw std::runtime_error("bind 127.0.0.1:" + std::to_string(port) + ": " + errorText(error));
  }
  port = ntohs(address.sin_port);
  return static_cast<Handle>(socket);
}

bool listen(Handle socket) {
  return ::listen(native(socket), 8) == 0;
}

Handle accept(Handle listener) {
  const SOCKET connection = ::accept(native(listener), nullptr, nullptr);
  return connection == INVALID_SOCKET ? kNone : static_cast<Handle>(connection);
}

// Windows has no socketpair: a connection over loopback.
bool connectedPair(Handle& first, Handle& second) {
  uint16_t port = 0;
  // Port 0 gives a free loopback port. A bind failure throws from here instead of returning false.
  const Handle listener = boundLoopback(port);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const SOCKET client = ::socket(AF_INET, SOCK_STREAM, 0);
  // The client socket stays blocking. Its connect completes because the listener is already
  // listening and its backlog holds the connection.
  const bool connected = client != INVALID_SOCKET && listen(listener) &&
                         ::connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const Handle server = connected ? accept(listener) : kNone;
  // The listener is needed only for this one accept and is closed on every path.
  close(listener);
  if (server == kNone) {
    if (client != INVALID_SOCKET) ::closesocket(client);
    return false;
  }
  first = static_cast<Handle>(client);
  second = server;
  return true;
}

void resetOnClose(Handle socket) {
  const linger abort{1, 0};
  setsockopt(native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort), sizeof abort);
}

bool resetReachesPeer() {
  // Returns false only when ntdll exports wine_get_version.
  return ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "wine_get_version") == nullptr;
}

int waitEitherReadable(Handle first, Handle second) {
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(native(first), &readable);
  FD_SET(native(second), &readable);
  // With no timeout, select blocks until one of the two is readable or fails.
  if (::select(0, &readable, nullptr, nullptr, nullptr) < 0) return -1;
  return (FD_ISSET(native(first), &readable) ? 1 : 0) | (FD_ISSET(native(second), &readable) ? 2 : 0);
}

}  // namespace yund_sockets
