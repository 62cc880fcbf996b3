// The few socket calls the transport needs, the same on POSIX and Windows.
#ifndef TINDRAW_JMS_SOCKET_H
#define TINDRAW_JMS_SOCKET_H

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using jms_socket = SOCKET;
constexpr jms_socket kNoSocket = INVALID_SOCKET;
#else
#include <netinet/in.h>
using jms_socket = int;
constexpr jms_socket kNoSocket = -1;
#endif

// One piece of a gathered send.
struct jms_buffer {
  const char* data;
  std::size_t length;
};

namespace jms_sock {

// The error of the last failed call on this thread (errno or WSAGetLastError).
int lastError();
// The states of a non-blocking connect that is still under way.
bool isPendingConnect(int error);
// A non-blocking call that found nothing to do.
bool wouldBlock(int error);
// Takes one start of the socket library (Windows Sockets 2.2); true on POSIX.
bool startup();

jms_socket openStream();
// 0, or -1 when closing failed.
int close(jms_socket socket);
bool setNonBlocking(jms_socket socket);
bool setNoDelay(jms_socket socket);
// 0 connected, else -1 with lastError() telling why.
int connect(jms_socket socket, const sockaddr_in& address);
// The error a pending connect ended with (0 when it succeeded).
int pendingError(jms_socket socket);
// Waits until the socket is readable (or writable) for at most milliseconds:
// 1 ready, 0 time-out, -1 error.
int wait(jms_socket socket, bool readable, int64_t milliseconds);
// Sends what it can of the buffers without blocking and without SIGPIPE:
// the number of bytes sent, or -1.
int64_t sendSome(jms_socket socket, const jms_buffer* buffers, std::size_t count);
// Receives at most size bytes: the number received, 0 at the end, or -1.
int64_t receive(jms_socket socket, char* data, std::size_t size);

}  // namespace jms_sock

#endif
