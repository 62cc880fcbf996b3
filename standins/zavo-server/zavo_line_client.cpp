// A tiny client of the server stand-in's line protocol (README.md): sends each line given
// (or, without any, each line of standard input) to 127.0.0.1:<port> and prints every
// line the server sends. Each line is one request, also each line of an argument that
// holds line breaks and a last line of the input without one. It ends once every request
// is answered, unless a subscription was accepted: then it prints the updates until it is
// interrupted or the server closes.
// Exit status: 0 when every reply was "ok", 1 otherwise (also when the server closed the
// connection while the client still sent to it or waited on it: said on standard error), 2
// when it could not connect.
//
//   ZavoLineClient <port> [line...]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool sendLine(int fd, std::string line) {
  line += '\n';
  for (size_t at = 0; at < line.size();) {
    const ssize_t sent = send(fd, line.data() + at, line.size() - at, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += static_cast<size_t>(sent);
  }
  return true;
}

bool startsWith(const std::string& text, const char* start) {
  return text.compare(0, std::strlen(start), start) == 0;
}

// The requests sent, in order; whether each asks for a subscription. Once a send fails
// (the server closed the connection: what it sent before is still to be read), nothing
// more is sent.
class Requests {
 public:
  explicit Requests(int fd) : fd_(fd) {}

  // Sends each line of `text` that a line break ends and keeps the rest in `text`.
  void sendEnded(std::string& text) {
    for (size_t at; sending_ && (at = text.find('\n')) != std::string::npos; text.erase(0, at + 1)) {
      const std::string line = text.substr(0, at);
      sending_ = sendLine(fd_, line);
      if (sending_) subscribing_.push_back(startsWith(line, "sub "));
    }
  }
  // Sends every line of `text`, the last one also without a line break after it.
  void sendAll(std::string text) {
    if (text.empty() || text.back() != '\n') text += '\n';
    sendEnded(text);
  }

  bool sending() const { return sending_; }
  size_t count() const { return subscribing_.size(); }
  bool subscribes(size_t request) const { return request < subscribing_.size() && subscribing_[request]; }

 private:
  int fd_;
  bool sending_ = true;
  std::vector<bool> subscribing_;
};

// Why the server's side ended: a reset, and a send refused after it, are its close too.
std::string endedBecause(ssize_t got) {
  if (got == 0 || errno == ECONNRESET || errno == EPIPE) return "the server closed the connection";
  return std::strerror(errno);
}

}  // namespace

int main(int argc, char** argv) {
  char* end = nullptr;
  const long port = argc >= 2 ? std::strtol(argv[1], &end, 10) : 0;
  if (argc < 2 || *end != '\0' || port < 1 || port > 65535) {
    std::fprintf(stderr, "usage: %s <port> [line...]\n", argv[0]);
    return 2;
  }
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    std::fprintf(stderr, "127.0.0.1:%ld: %s\n", port, std::strerror(errno));
    return 2;
  }
  Requests requests(fd);
  for (int i = 2; i < argc; ++i) requests.sendAll(argv[i]);
  bool inputOpen = argc == 2;
  size_t answered = 0;
  bool allOk = true;
  bool subscribed = false;
  std::string received;
  std::string typed;
  // Why the server's side ended while the client still sent to it or waited on it; empty while open.
  std::string ended;
  for (;;) {
    // A failed send leaves the connection to be read until its end.
    inputOpen = inputOpen && requests.sending();
    if (!inputOpen && requests.sending() && answered == requests.count() && !subscribed) break;
    pollfd polled[2] = {{fd, POLLIN, 0}, {inputOpen ? STDIN_FILENO : -1, POLLIN, 0}};
    if (poll(polled, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (polled[1].revents & (POLLIN | POLLHUP)) {
      char buffer[4096];
      const ssize_t got = read(STDIN_FILENO, buffer, sizeof(buffer));
      if (got > 0) {
        typed.append(buffer, static_cast<size_t>(got));
        requests.sendEnded(typed);
      } else {
        inputOpen = false;
        if (!typed.empty()) requests.sendAll(typed);
      }
    }
    if (!(polled[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char buffer[4096];
    const ssize_t got = recv(fd, buffer, sizeof(buffer), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ended = endedBecause(got);
      break;
    }
    received.append(buffer, static_cast<size_t>(got));
    for (size_t at; (at = received.find('\n')) != std::string::npos; received.erase(0, at + 1)) {
      const std::string line = received.substr(0, at);
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
      if (startsWith(line, "update ")) continue;
      const bool ok = line == "ok" || startsWith(line, "ok ");
      allOk = allOk && ok;
      if (requests.subscribes(answered) && ok) subscribed = true;
      ++answered;
    }
  }
  close(fd);
  if (!ended.empty()) {
    std::fprintf(stderr, "127.0.0.1:%ld: %s\n", port, ended.c_str());
    return 1;
  }
  return allOk && requests.sending() && answered == requests.count() ? 0 : 1;
}
