/*
 * Wraps the socket calls the message client needs behind one interface for both Windows and POSIX
 * sockets. This covers opening a TCP stream, non-blocking mode, connect and its pending error,
 * waiting for readiness, gathered sends and receives. Error codes come from lastError; wouldBlock
 * and isPendingConnect sort them for callers that retry. On both platforms, wait returns 1 when
 * ready, 0 on time-out and -1 on error.
 */
#include "jms_socket.h"

#include <algorithm>
#include <chrono>
#include <climits>

#ifdef _WIN32
#include <vector>
#else
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>
#include <cerrno>
#endif

namespace jms_sock {

namespace {
// Larger lists go out in several calls (the kernel's gathered-send limit).
constexpr std::size_t kMaxBuffersPerCall = 1024;
}  // namespace

#ifdef _WIN32

int lastError() {
  return WSAGetLastError();
}

bool isPendingConnect(int error) {
  // A non-blocking connect reports one of these while it is still in progress.
  return error == WSAEWOULDBLOCK || error == WSAEINPROGRESS || error == WSAEALREADY;
}

bool wouldBlock(int error) {
  return error == WSAEWOULDBLOCK;
}

bool startup() {
  WSADATA data;
  // Requests Winsock 2.2; socket calls fail until this has succeeded.
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

jms_socket openStream() {
  return ::socket(AF_INET, SOCK_STREAM, 0);
}

int close(jms_socket socket) {
  return ::closesocket(socket) == 0 ? 0 : -1;
}

bool setNonBlocking(jms_socket socket) {
  u_long on = 1;
  return ::ioctlsocket(socket, FIONBIO, &on) == 0;
}

bool setNoDelay(jms_socket socket) {
  const int on = 1;
  return ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on) == 0;
}

int connect(jms_socket socket, const sockaddr_in& address) {
  return ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : -1;
}

int pendingError(jms_socket socket) {
  int error = 0;
  // Reads and clears the outcome of a non-blocking connect. If getsockopt itself fails, its own
  // error code is returned.
  int length = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
    return WSAGetLastError();
  return error;
}

int wait(jms_socket socket, bool readable, int64_t milliseconds) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  // Windows reports a failed connect in the exception set, never as writable.
  fd_set failed;
  FD_ZERO(&failed);
  FD_SET(socket, &failed);
  timeval timeout;
  timeout.tv_sec = static_cast<long>(milliseconds / 1000);
  timeout.tv_usec = static_cast<long>(milliseconds % 1000 * 1000);
  // Windows ignores the first argument of select. The result counts the ready entries, and any
  // positive count means ready.
  const int result = ::select(0, readable ? &set : nullptr, readable ? nullptr : &set,
                              readable ? nullptr : &failed, &timeout);
  return result < 0 ? -1 : (result == 0 ? 0 : 1);
}

int64_t sendSome(jms_socket socket, const jms_buffer* buffers, std::size_t count) {
  // At most 1024 buffers go out per call; the caller sends the rest afterwards.
  std::vector<WSABUF> pieces(std::min(count, kMaxBuffersPerCall));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    pieces[i].buf = const_cast<char*>(buffers[i].data);
    pieces[i].len = static_cast<ULONG>(buffers[i].length);
  }
  DWORD sent = 0;
  // WSASend returns nonzero on failure; the byte count is used only on success.
  if (::WSASend(socket, pieces.data(), static_cast<DWORD>(pieces.size()), &sent, 0, nullptr, nullptr) != 0)
    return -1;
  return static_cast<int64_t>(sent);
}

int64_t receive(jms_socket socket, char* data, std::size_t size) {
  // recv takes an int length, so larger sizes are clamped to INT_MAX.
  return ::recv(socket, data, static_cast<int>(std::min<std::size_t>(size, INT_MAX)), 0);
}

#else

int lastError() {
  return errno;
}

bool isPendingConnect(int error) {
  return error == EINPROGRESS || error == EALREADY || error == EWOULDBLOCK || error == EAGAIN;
}

bool wouldBlock(int error) {
  // EINTR counts as well, so the client's write loop waits and retries after a signal.
  return error == EWOULDBLOCK || error == EAGAIN || error == EINTR;
}

bool startup() {
  return true;
}

jms_socket openStream() {
  // SOCK_CLOEXEC stops the socket from being inherited by programs that the host process execs.
  return ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

int close(jms_socket socket) {
  return ::close(socket) == 0 ? 0 : -1;
}

bool setNonBlocking(jms_socket socket) {
  // The existing flags are read first so that setting O_NONBLOCK keeps them.
  const int flags = ::fcntl(socket, F_GETFL);
  return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool setNoDelay(jms_socket socket) {
  const int on = 1;
  return ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == 0;
}

int connect(jms_socket socket, const sockaddr_in& address) {
  return ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 ? 0 : -1;
}

int pendingError(jms_socket socket) {
  int error = 0;
  socklen_t length = sizeof error;
  if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
  return error;
}

int wait(jms_socket socket, bool readable, int64_t milliseconds) {
  using Clock = std::chrono::steady_clock;
  // Negative times count as zero. The end time is fixed once, so a retry after a signal waits only
  // for what is left.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(std::max<int64_t>(milliseconds, 0));
  for (;;) {
    pollfd entry{socket, static_cast<short>(readable ? POLLIN : POLLOUT), 0};
    // Rounded up to whole milliseconds, so the wait does not end a fraction of a millisecond
    // before the end time.
    const int64_t left =
        std::chrono::ceil<std::chrono::milliseconds>(std::max(end - Clock::now(), Clock::duration::zero()))
            .count();
    const int result = ::poll(&entry, 1, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
    if (result > 0) return 1;
    if (result == 0) return 0;
    // A signal of the host program does not end the wait early.
    if (errno != EINTR) return -1;
  }
}

int64_t sendSome(jms_socket socket, const jms_buffer* buffers, std::size_t count) {
  // A stack array of 1024 entries, of which only the first used are filled.
  iovec pieces[kMaxBuffersPerCall];
  const std::size_t used = std::min(count, kMaxBuffersPerCall);
  for (std::size_t i = 0; i < used; ++i) {
    pieces[i].iov_base = const_cast<char*>(buffers[i].data);
    pieces[i].iov_len = buffers[i].length;
  }
  msghdr message{};
  message.msg_iov = pieces;
  message.msg_iovlen = used;
  // MSG_NOSIGNAL turns a write to a closed connection into an EPIPE error instead of a signal, and
  // MSG_DONTWAIT keeps the call from blocking.
  return ::sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

int64_t receive(jms_socket socket, char* data, std::size_t size) {
  return ::recv(socket, data, size, 0);
}

#endif

}  // namespace jms_sock
