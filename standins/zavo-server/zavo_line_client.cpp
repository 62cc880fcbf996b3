// A tiny client of the server stand-in's line protocol (README.md): sends each line given
// (or, without any, each line of standard input) to 127.0.0.1:<port> and prints every
// line the server sends. Each line is one request, also each line of an argument that
// holds line breaks and a last line of the input without one. It ends once every request
// is answered, unless a subscription was accepted: then it prints the updates until it is
// interrupted or the server closes.
// The server keeps at most 256 lines for a client and drops one that leaves more: the
// client takes every line that has arrived before it sends more, never waits in a send, and
// keeps at most 64 requests unanswered, so a request list of any length is answered whole.
// Exit status: 0 when every reply was "ok", 1 otherwise (also when the server closed the
// connection while the client still sent to it or waited on it: said on standard error), 2
// when the port is no port or it could not connect.
//
//   ZavoLineClient <port> [line...]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "DecimalDigits.h"

namespace {

// Requests sent and not yet answered, at most: well below the server's 256 lines.
constexpr size_t kMostUnanswered = 64;

bool startsWith(const std::string& text, const char* start) {
  return text.compare(0, std::strlen(start), start) == 0;
}

// The requests: those still to send, the bytes being sent, and for each one sent whether it
// asks for a subscription. The socket does not block: a send takes what the socket takes now.
// Once a send fails (the server closed the connection: what it sent before is still to be
// read), nothing more is sent.
class Requests {
 public:
  explicit Requests(int fd) : fd_(fd) {}

  // Takes each line of `text` that a line break ends and keeps the rest in `text`.
  void takeEnded(std::string& text) {
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1) {
      waiting_.push_back(text.substr(from, at - from));
    }
    text.erase(0, from);
  }
  // Takes every line of `text`, the last one also without a line break after it.
  void takeAll(std::string text) {
    if (text.empty() || text.back() != '\n') text += '\n';
    takeEnded(text);
  }

  // Sends what the socket takes now, the next requests as long as fewer than
  // kMostUnanswered of those sent are unanswered.
  void send(size_t answered) {
    while (sending_) {
      while (!waiting_.empty() && subscribing_.size() - answered < kMostUnanswered) {
        subscribing_.push_back(startsWith(waiting_.front(), "sub "));
        unsent_ += waiting_.front();
        unsent_ += '\n';
        waiting_.pop_front();
      }
      if (unsent_.empty()) return;
      const ssize_t sent = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (sent <= 0) {
        sending_ = false;
        return;
      }
      unsent_.erase(0, static_cast<size_t>(sent));
    }
  }

  bool sending() const { return sending_; }
  // Lines wait for their turn; more are not read meanwhile.
  bool full() const { return waiting_.size() >= kMostUnanswered; }
  // Bytes wait for the socket.
  bool unsent() const { return !unsent_.empty(); }
  // Every request taken is sent.
  bool allSent() const { return waiting_.empty() && unsent_.empty(); }
  size_t count() const { return subscribing_.size(); }
  bool subscribes(size_t request) const { return request < subscribing_.size() && subscribing_[request]; }

 private:
  int fd_;
  bool sending_ = true;
  std::deque<std::string> waiting_;
  std::string unsent_;
  std::vector<bool> subscribing_;
};

// Why the server's side ended: a reset, and a send refused after it, are its close too.
std::string endedBecause(ssize_t got) {
  if (got == 0 || errno == ECONNRESET || errno == EPIPE) return "the server closed the connection";
  return std::strerror(errno);
}

// The port: decimal digits and nothing else (no blank, no sign), 1 ... 65535; 0 otherwise.
unsigned portOf(const char* text) {
  uint64_t port = 0;
  if (DecimalDigits::read(text, 65535, port) != DecimalDigits::Reading::Number) return 0;
  return static_cast<unsigned>(port);
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned port = argc >= 2 ? portOf(argv[1]) : 0;
  if (port == 0) {
    if (argc >= 2) std::fprintf(stderr, "ZavoLineClient: \"%s\" is no port (1 to 65535)\n", argv[1]);
    std::fprintf(stderr, "usage: %s <port> [line...]\n", argv[0]);
    return 2;
  }
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "127.0.0.1:%u: %s\n", port, std::strerror(errno));
    return 2;
  }
  Requests requests(fd);
  for (int i = 2; i < argc; ++i) requests.takeAll(argv[i]);
  bool inputOpen = argc == 2;
  size_t answered = 0;
  bool allOk = true;
  bool subscribed = false;
  std::string received;
  std::string typed;
  // Why the server's side ended while the client still sent to it or waited on it; empty while open.
  std::string ended;
  for (;;) {
    requests.send(answered);
    // A failed send leaves the connection to be read until its end.
    inputOpen = inputOpen && requests.sending();
    if (!inputOpen && requests.sending() && requests.allSent() && answered == requests.count() &&
        !subscribed) {
      break;
    }
    const short toServer = requests.sending() && requests.unsent() ? POLLOUT : 0;
    pollfd polled[2] = {{fd, static_cast<short>(POLLIN | toServer), 0},
                        {inputOpen && !requests.full() ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(polled, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // Every line that has arrived is taken before more is sent.
    if (polled[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      for (;;) {
        char buffer[65536];
        const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (got <= 0) {
          ended = endedBecause(got);
          break;
        }
        received.append(buffer, static_cast<size_t>(got));
        size_t from = 0;
        for (size_t at; (at = received.find('\n', from)) != std::string::npos; from = at + 1) {
          const std::string line = received.substr(from, at - from);
          std::printf("%s\n", line.c_str());
          if (startsWith(line, "update ")) continue;
          const bool ok = line == "ok" || startsWith(line, "ok ");
          allOk = allOk && ok;
          if (requests.subscribes(answered) && ok) subscribed = true;
          ++answered;
        }
        received.erase(0, from);
      }
      std::fflush(stdout);
      if (!ended.empty()) break;
    }
    if (polled[1].revents & (POLLIN | POLLHUP)) {
      char buffer[4096];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof(buffer));
      if (got > 0) {
        typed.append(buffer, static_cast<size_t>(got));
        requests.takeEnded(typed);
      } else if (!(got < 0 && errno == EINTR)) {
        inputOpen = false;
        if (!typed.empty()) requests.takeAll(typed);
      }
    }
  }
  close(fd);
  if (!ended.empty()) {
    std::fprintf(stderr, "127.0.0.1:%u: %s\n", port, ended.c_str());
    return 1;
  }
  return allOk && requests.sending() && requests.allSent() && answered == requests.count() ? 0 : 1;
}
