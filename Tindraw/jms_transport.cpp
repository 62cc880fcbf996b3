/*
 * Talks TCP to a message broker. It keeps one resolved broker address and a cached short host name
 * in file-level state, opens non-blocking, no-delay connections to that address, waits on them
 * against millisecond deadlines and reads the broker's HTTP-style acknowledgement.
 * jms_resolve_broker must succeed before jms_connect; without it jms_connect returns kNoSocket and
 * records nothing. Failures go through fail(), which appends a numeric code and writes a
 * diagnostic. The connect and acknowledgement paths also record a short answer text ("refused",
 * "not HTTP" or the escaped status line) that the caller can report.
 */
#include "jms_transport.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include "jms_client.h"
#include "jms_errors.h"

namespace {

constexpr const char* kUnit = ".\\jms_transport";
// Receive buffers hold this many bytes plus one more for the terminator that jms_judge_reply
// writes.
constexpr std::size_t kReplySize = 512;
// "HTTP/1.0 200" is the shortest reply that says its status.
constexpr std::size_t kShortestReply = 12;

// An empty first byte means "not read yet", so after a failed read the next call tries again.
char g_hostname[256] = {};
// While zeroed, sin_family is not AF_INET, and jms_connect takes that to mean no broker has been
// resolved.
sockaddr_in g_broker = {};
jms_hostname_source g_hostnameSource = nullptr;
// Set once startup succeeds and never cleared, so startup is taken at most once per process.
bool g_socketsStarted = false;

// Records both the code and the diagnostic. Places that only log, such as the probe socket below,
// call jms_diagnostic alone.
void fail(int code, int line, const char* text) {
  jms_record_code(code);
  jms_diagnostic(kUnit, line, text);
}

int systemHostname(char* name, std::size_t size) {
  // Turns the platform's result into the 0 / -1 contract of jms_hostname_source.
  return ::gethostname(name, static_cast<int>(size)) == 0 ? 0 : -1;
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Moves past one or more digits: false when there is none.
bool skipDigits(std::string_view& text) {
  std::size_t count = 0;
  while (count < text.size() && isDigit(text[count])) ++count;
  text.remove_prefix(count);
  return count > 0;
}

// The status of "HTTP/<digits>[.<digits>] <three digits>" followed by a space,
// a line end or nothing; -1 for any other reply. Exactly three decimal digits:
// no sign, no hexadecimal or octal reading.
int statusOf(std::string_view reply) {
  constexpr std::string_view kProtocol = "HTTP/";
  // For "HTTP/1.1 404 Not Found", the prefix, "1" and ".1" are skipped, which leaves " 404 Not
  // Found". "HTTP/2 200" also passes, because the minor version is optional.
  if (reply.substr(0, kProtocol.size()) != kProtocol) return -1;
  reply.remove_prefix(kProtocol.size());
  if (!skipDigits(reply)) return -1;
  if (!reply.empty() && reply.front() == '.') {
    reply.remove_prefix(1);
    if (!skipDigits(reply)) return -1;
  }
  // "HTTP/1.0 20" fails here: a space and three digits are needed.
  if (reply.size() < 4 || reply[0] != ' ' || !isDigit(reply[1]) || !isDigit(reply[2]) || !isDigit(reply[3]))
    return -1;
  // A fourth digit is rejected, so "HTTP/1.0 2000" is not read as 200. A reply ending right after
  // " 200" passes, since nothing follows.
  if (reply.size() > 4 && reply[4] != ' ' && reply[4] != '\r' && reply[4] != '\n') return -1;
  return (reply[1] - '0') * 100 + (reply[2] - '0') * 10 + (reply[3] - '0');
}

// The reply's first line, with bytes that are not printable ASCII written as
// "\xNN": a peer's text handed to the caller.
std::string statusLine(std::string_view reply) {
  std::string line;
  // When no line end has arrived, find_first_of gives npos and substr keeps the whole reply. A
  // bell byte, for example, comes out as "\x07".
  for (const char c : reply.substr(0, reply.find_first_of("\r\n"))) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte <= 0x7E) {
      line += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
      line += escaped;
    }
  }
  return line;
}

}  // namespace

int64_t jms_timeout_ms(jms_timeout timeout) {
  // Microseconds are rounded up to whole milliseconds: {0, 300000} gives 300 and {1, 1} gives
  // 1001. A negative total is clamped to 0.
  const int64_t milliseconds = static_cast<int64_t>(timeout.seconds) * 1000 +
                               (static_cast<int64_t>(timeout.microseconds) + 999) / 1000;
  return milliseconds < 0 ? 0 : milliseconds;
}

jms_deadline jms_deadline_after(jms_timeout timeout) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(jms_timeout_ms(timeout));
}

int64_t jms_remaining_ms(jms_deadline deadline) {
  const auto left = deadline - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  // Rounding up means 0.2 ms left gives 1, so a result of 0 only ever means the deadline has
  // passed.
  return std::chrono::ceil<std::chrono::milliseconds>(left).count();
}

int jms_check_winsock() {
  if (!g_socketsStarted) {
    if (!jms_sock::startup()) {
      fail(112, __LINE__, "Error initialising Winsock.");
      return 1;
    }
    g_socketsStarted = true;
  }
  // A probe socket is opened and closed at once to show that sockets work now. If it fails, the
  // failure is only logged and no code is recorded.
  const jms_socket probe = jms_sock::openStream();
  if (probe == kNoSocket) {
    jms_diagnostic(kUnit, __LINE__, "Error opening test socket.");
    return 1;
  }
  jms_sock::close(probe);
  return 0;
}

const char* jms_get_hostname() {
  if (g_hostname[0] == '\0') {
    const jms_hostname_source source = g_hostnameSource != nullptr ? g_hostnameSource : systemHostname;
    // One byte is held back from the source and zeroed afterwards, so even a source that fills all
    // it was given leaves a terminated string.
    if (source(g_hostname, sizeof g_hostname - 1) != 0) {
      jms_record_code(108);
      // Records 108 and leaves the name empty; the empty cache makes the next call read again.
      g_hostname[0] = '\0';
    }
    g_hostname[sizeof g_hostname - 1] = '\0';
    // "host.domain.example" is kept as "host".
    if (char* dot = std::strchr(g_hostname, '.')) *dot = '\0';
  }
  return g_hostname;
}

void jms_set_hostname_source(jms_hostname_source source) {
  g_hostnameSource = source;
  // Clearing the cache makes the next jms_get_hostname read from the new source.
  g_hostname[0] = '\0';
}

int jms_resolve_broker(const char* host, int32_t port) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  // A port that does not fit into 16 bits would silently name another one.
  if (host == nullptr || port < 0 || port > 65535 || ::getaddrinfo(host, nullptr, &hints, &found) != 0 ||
      found == nullptr) {
    fail(109, __LINE__, "gethostbyname() failed.");
    jms_record_answer("unknown host");
    return 1;
  }
  sockaddr_in address{};
  // The hints ask only for AF_INET, so the first result is a sockaddr_in; any later results are
  // ignored.
  std::memcpy(&address, found->ai_addr, sizeof address);
  ::freeaddrinfo(found);
  // The port is set here because getaddrinfo was given no service. g_broker changes only on this
  // path, so a failed resolve keeps the previous address.
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  g_broker = address;
  return 0;
}

void jms_close_socket(jms_socket socket) {
  // A failed close is reported as code 111; the socket is given up either way.
  if (jms_sock::close(socket) != 0) jms_report_close_failure();
}

jms_socket_guard::~jms_socket_guard() {
  if (socket_ != kNoSocket) jms_close_socket(socket_);
}

int jms_socket_guard::close() {
  // The member is cleared before closing, so the destructor never closes the same handle a second
  // time, whatever close returns.
  const jms_socket socket = socket_;
  socket_ = kNoSocket;
  return jms_sock::close(socket);
}

jms_socket jms_connect(jms_timeout timeout) {
  if (g_broker.sin_family != AF_INET) return kNoSocket;
  const jms_socket socket = jms_sock::openStream();
  if (socket == kNoSocket) {
    fail(110, __LINE__, "socket() failed.");
    return kNoSocket;
  }
  // Non-blocking mode lets the connect below be bounded by the time-out through jms_wait_socket.
  if (!jms_sock::setNonBlocking(socket)) {
    fail(107, __LINE__, "Setting socket to non-blocking mode failed.");
    jms_close_socket(socket);
    return kNoSocket;
  }
  if (!jms_sock::setNoDelay(socket)) {
    fail(106, __LINE__, "Could not setsockopt() with TCP_NODELAY.");
    jms_close_socket(socket);
    return kNoSocket;
  }
  if (jms_sock::connect(socket, g_broker) == 0) return socket;
  // A pending connect is waited on for writability. If that wait fails, it has already recorded
  // 101 or 102, and the function returns without recording 105.
  if (jms_sock::isPendingConnect(jms_sock::lastError())) {
    if (jms_wait_socket(socket, jms_timeout_ms(timeout), false) != 0) {
      jms_close_socket(socket);
      return kNoSocket;
    }
    // Writable also means the connect ended; its error tells how.
    if (jms_sock::pendingError(socket) == 0) return socket;
  }
  // Reached for an immediate connect error and for a pending connect that ended with an error;
  // both record 105 and "refused", whatever the underlying error was.
  jms_record_code(105);
  jms_record_answer("refused");
  jms_close_socket(socket);
  return kNoSocket;
}

int jms_wait_socket(jms_socket socket, int64_t milliseconds, bool readable) {
  const int result = jms_sock::wait(socket, readable, milliseconds);
  if (result < 0) {
    fail(101, __LINE__, "select() error.");
    return 1;
  }
  if (result == 0) {
    fail(102, __LINE__, "select() timeout.");
    return 1;
  }
  return 0;
}

int jms_read_ack(jms_socket socket, jms_deadline deadline) {
  char reply[kReplySize + 1];
  int64_t got = 0;
  // Until the first bytes arrive, the wait and the receive report their failures.
  for (;;) {
    // The wait's result is kept, but the receive is tried anyway, so bytes that arrived just after
    // a time-out are still used. A silent broker traces as: the wait times out (102), the receive
    // fails with would-block, and then 104 is recorded.
    const int waited = jms_wait_socket(socket, jms_remaining_ms(deadline), true);
    got = jms_sock::receive(socket, reply, kReplySize);
    if (got > 0) break;
    // A result of 0 means the peer closed before sending anything.
    if (got == 0) {
      fail(103, __LINE__, "Broker did not return an acknowledgement.");
      return 1;
    }
    // A would-block after a successful wait loops back and waits again for what is left of the
    // deadline.
    if (waited != 0 || !jms_sock::wouldBlock(jms_sock::lastError())) {
      fail(104, __LINE__, "recv() returned an -1.");
      return 1;
    }
  }
  // A reply has arrived: the rest of a status line sent in pieces is gathered
  // quietly, and whatever came is judged.
  auto length = static_cast<std::size_t>(got);
  // Gathering stops at 12 bytes or at a line end. Each receive is capped at kReplySize - length,
  // so length never exceeds 512 and the terminator still fits. A deadline that expires here
  // records nothing.
  while (length < kShortestReply && std::memchr(reply, '\n', length) == nullptr &&
         jms_sock::wait(socket, true, jms_remaining_ms(deadline)) > 0) {
    const int64_t more = jms_sock::receive(socket, reply + length, kReplySize - length);
    // On would-block the wait is retried; the end of the stream or any other error stops
    // gathering.
    if (more < 0 && jms_sock::wouldBlock(jms_sock::lastError())) continue;
    if (more <= 0) break;
    length += static_cast<std::size_t>(more);
  }
  return jms_judge_reply(reply, length);
}

int jms_judge_reply(char* reply, std::size_t length) {
  if (length < kShortestReply) {
    jms_diagnostic(kUnit, __LINE__, "Broker did not return enough chars to clarify HTTP status.");
    jms_record_answer("not HTTP");
    return 1;
  }
  // This uses the caller's extra byte. The terminator keeps the strstr below within the received
  // bytes.
  reply[length] = '\0';
  if (jms_test_mode()) {
    // Test mode prints the reply only up to the blank line after its headers, or all of it when
    // there is no blank line.
    const char* end = std::strstr(reply, "\n\r\n");
    std::printf("\r\nREAD REPLY FROM JMS BROKER:\r\n\n%.*s", static_cast<int>(end ? end - reply : length),
                reply);
    std::fflush(stdout);
  }
  const std::string_view received(reply, length);
  const int status = statusOf(received);
  if (status < 0) {
    jms_diagnostic(kUnit, __LINE__, "Reply scan failed.");
    jms_record_answer("not HTTP");
    return 1;
  }
  // The status line is recorded for every readable status, error statuses included, so a 500
  // reaches the caller as its status line.
  jms_record_answer(statusLine(received));
  if (status != 200) {
    jms_diagnostic(kUnit, __LINE__, "Broker returned error...");
    return 1;
  }
  return 0;
}

int jms_report_close_failure() {
  // Returns -1 so that callers can return its result directly.
  fail(111, __LINE__, "Socket shutdown() failed.");
  return -1;
}

void jms_transport_reset() {
  // g_socketsStarted stays set, because the sockets start is kept for the life of the process.
  g_hostname[0] = '\0';
  g_broker = sockaddr_in{};
  g_hostnameSource = nullptr;
}
