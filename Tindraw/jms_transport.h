// Sockets of the message client: host name, broker address, connect, waits
// and the broker's acknowledgement. Failures append their error codes.
#ifndef TINDRAW_JMS_TRANSPORT_H
#define TINDRAW_JMS_TRANSPORT_H

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "jms_socket.h"

struct jms_timeout {
  int32_t seconds;
  int32_t microseconds;
};

using jms_deadline = std::chrono::steady_clock::time_point;

// The time-out in whole milliseconds (rounded up, never negative).
int64_t jms_timeout_ms(jms_timeout timeout);
jms_deadline jms_deadline_after(jms_timeout timeout);
int64_t jms_remaining_ms(jms_deadline deadline);

// 0 when sockets can be used, 1 otherwise. The library takes its own start
// of Windows Sockets once and keeps it for the life of the process, so that
// the host's own start and end of them do not cut it off. It is never given
// back: not even on unloading, where Windows forbids calling WSACleanup.
int jms_check_winsock();

// The computer's host name up to its first dot, read once (empty when it
// cannot be read).
const char* jms_get_hostname();
// Where the host name comes from; null restores gethostname. Returns 0 or -1.
using jms_hostname_source = int (*)(char* name, std::size_t size);
void jms_set_hostname_source(jms_hostname_source source);

// 0 with the current broker address set; 1 leaves the previous address.
int jms_resolve_broker(const char* host, int32_t port);
// A connected non-blocking socket to the current broker, or kNoSocket.
jms_socket jms_connect(jms_timeout timeout);
// 0 ready, 1 error or time-out.
int jms_wait_socket(jms_socket socket, int64_t milliseconds, bool readable);
// Reads the reply until it holds a status (12 bytes or a line end), the peer
// closes or the deadline passes: 0 when the broker answered with status 200.
// Only the wait for the first bytes records codes.
int jms_read_ack(jms_socket socket, jms_deadline deadline);
// Judges the received reply; reply must have room for a terminator after
// length bytes. 0 for status 200.
int jms_judge_reply(char* reply, std::size_t length);
int jms_report_close_failure();
// Closes a socket given up on; a failure is reported with its code.
void jms_close_socket(jms_socket socket);

// Owns a socket: closes it on every way out, an exception included.
class jms_socket_guard {
 public:
  explicit jms_socket_guard(jms_socket socket) : socket_(socket) {}
  ~jms_socket_guard();
  jms_socket_guard(const jms_socket_guard&) = delete;
  jms_socket_guard& operator=(const jms_socket_guard&) = delete;
  // Closes now: 0, or -1 when closing failed (left to the caller to report).
  int close();

 private:
  jms_socket socket_;
};

// Back to the state at load: no broker address, no cached host name. A start
// of Windows Sockets taken stays, as it does for the process.
void jms_transport_reset();

#endif
