// ZavoLineClient run as a user scripts it, against a peer of this test: each line given,
// by argument or on standard input, is one request, and the client ends once each is
// answered.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "RunningProgram.h"

namespace {

// Real time for a program's start and end; generous for sanitizer builds.
constexpr int kEndMs = 10000;
constexpr int kStepMs = 5;

// A listener on a loopback port of its own that serves one client, on a thread of its own,
// with `serve` (given the peer, for its waits, and the client's socket, which it closes).
class OneClientPeer {
 public:
  using Serve = std::function<void(const OneClientPeer&, int client)>;

  explicit OneClientPeer(Serve serve) : listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        listen(listener_, 1) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this, serve] {
      if (!readable(listener_)) return;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) serve(*this, client);
    });
  }
  ~OneClientPeer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  OneClientPeer(const OneClientPeer&) = delete;
  OneClientPeer& operator=(const OneClientPeer&) = delete;

  uint16_t port() const { return port_; }

  // Until `fd` is readable (true) or the peer stops.
  bool readable(int fd) const {
    pollfd polled{fd, POLLIN, 0};
    while (!stop_) {
      if (poll(&polled, 1, kStepMs) > 0) return true;
    }
    return false;
  }

 private:
  int listener_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Each request line is answered with "ok " and the line, and kept; with `answers` given,
// the connection is closed after that many answers.
class AnsweringPeer {
 public:
  explicit AnsweringPeer(int answers = -1)
      : answers_(answers), peer_([this](const OneClientPeer& peer, int client) { serve(peer, client); }) {}

  uint16_t port() const { return peer_.port(); }
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  void serve(const OneClientPeer& peer, int client) {
    std::string received;
    char chunk[4096];
    while (peer.readable(client)) {
      const ssize_t got = recv(client, chunk, sizeof(chunk), 0);
      if (got <= 0) break;
      received.append(chunk, static_cast<size_t>(got));
      for (size_t at; (at = received.find('\n')) != std::string::npos; received.erase(0, at + 1)) {
        const std::string line = received.substr(0, at);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(line);
          if (answers_ >= 0 && requests_.size() > static_cast<size_t>(answers_)) {
            close(client);
            return;
          }
        }
        const std::string reply = "ok " + line + "\n";
        send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
        if (answers_ >= 0 && requests().size() == static_cast<size_t>(answers_)) {
          close(client);
          return;
        }
      }
    }
    close(client);
  }

  const int answers_;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  // Last: its thread serves through the members above.
  OneClientPeer peer_;
};

struct ScriptedRun {
  const char* name;
  std::vector<std::string> lines;  // arguments after the port
  std::string input;
};

void PrintTo(const ScriptedRun& run, std::ostream* out) {
  *out << run.name;
}

class LineClientProgram : public ::testing::TestWithParam<ScriptedRun> {};

TEST_P(LineClientProgram, SendsEachLineAsOneRequestAndEndsOnceEachIsAnswered) {
  AnsweringPeer peer;
  ASSERT_NE(peer.port(), 0);
  std::vector<std::string> arguments = {LINE_CLIENT_PROGRAM, std::to_string(peer.port())};
  arguments.insert(arguments.end(), GetParam().lines.begin(), GetParam().lines.end());
  RunningProgram client(arguments, "/", {}, GetParam().input);

  const std::optional<int> status = client.awaitEnd(kEndMs);
  ASSERT_TRUE(status.has_value()) << "still running after: " << client.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << client.output();
  EXPECT_EQ(peer.requests(), (std::vector<std::string>{"get A B", "get C D"}));
  EXPECT_EQ(client.output(), "ok get A B\nok get C D\n");
}

INSTANTIATE_TEST_SUITE_P(
    ScriptedRuns, LineClientProgram,
    ::testing::Values(ScriptedRun{"ArgumentsOneLineEach", {"get A B", "get C D"}, ""},
                      ScriptedRun{"ArgumentWithALineBreak", {"get A B\nget C D"}, ""},
                      ScriptedRun{"ArgumentsEndingInALineBreak", {"get A B\n", "get C D\n"}, ""},
                      ScriptedRun{"InputLinesEnded", {}, "get A B\nget C D\n"},
                      ScriptedRun{"InputLastLineWithoutLineBreak", {}, "get A B\nget C D"}),
    [](const ::testing::TestParamInfo<ScriptedRun>& info) { return std::string(info.param.name); });

struct ClosedRun {
  const char* name;
  std::string request;
  int answers;         // before the peer closes
  std::string output;  // before the line that says so
};

void PrintTo(const ClosedRun& run, std::ostream* out) {
  *out << run.name;
}

// The client on `port` ends with status 1, having printed `output` and then that the server
// closed the connection.
void expectToldClose(RunningProgram& client, uint16_t port, const std::string& output) {
  const std::optional<int> status = client.awaitEnd(kEndMs);
  ASSERT_TRUE(status.has_value()) << "still running after: " << client.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << client.output();
  EXPECT_EQ(client.output(),
            output + "127.0.0.1:" + std::to_string(port) + ": the server closed the connection\n");
}

class LineClientProgramClosed : public ::testing::TestWithParam<ClosedRun> {};

// The server closing while the client still waits on it (for an answer, or for updates after
// an accepted subscription) is said, and the status is not 0.
TEST_P(LineClientProgramClosed, SaysThatTheServerClosedAndFails) {
  AnsweringPeer peer(GetParam().answers);
  ASSERT_NE(peer.port(), 0);
  RunningProgram client({LINE_CLIENT_PROGRAM, std::to_string(peer.port()), GetParam().request}, "/");
  expectToldClose(client, peer.port(), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    ServerCloses, LineClientProgramClosed,
    ::testing::Values(ClosedRun{"AfterAnAcceptedSubscription", "sub A B", 1, "ok sub A B\n"},
                      ClosedRun{"BeforeAnswering", "get A B", 0, ""}),
    [](const ::testing::TestParamInfo<ClosedRun>& info) { return std::string(info.param.name); });

// A server that ends the connection while requests it has not answered still wait, as the
// line server does beyond its client limit ("error too many clients", no request read): the
// client then meets a reset, whether it is still sending or already reading.
struct ResetRun {
  const char* name;
  std::vector<std::string> requests;
  int read;             // request lines read, one by one
  int answered;         // of those, answered with "ok " and the line
  const char* parting;  // a line sent last, or none
  bool linger;          // closed with SO_LINGER 0, else with a request still unread
  std::string output;   // before the line that says the server closed
};

void PrintTo(const ResetRun& run, std::ostream* out) {
  *out << run.name;
}

// The next request line, without reading further.
std::string requestLine(const OneClientPeer& peer, int client) {
  std::string line;
  char byte = 0;
  while (peer.readable(client) && recv(client, &byte, 1, 0) == 1 && byte != '\n') line += byte;
  return line;
}

void closeWithRequestsWaiting(const OneClientPeer& peer, int client, const ResetRun& run) {
  for (int i = 0; i < run.read; ++i) {
    const std::string reply = "ok " + requestLine(peer, client) + "\n";
    if (i < run.answered) send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
  }
  if (run.parting != nullptr) {
    const std::string parting = std::string(run.parting) + "\n";
    send(client, parting.data(), parting.size(), MSG_NOSIGNAL);
  }
  if (run.linger) {
    const linger reset{1, 0};
    setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
  } else {
    peer.readable(client);
  }
  close(client);
}

const std::vector<std::string> kThreeRequests = {"get A B", "get C D", "get E F"};

// 40 000 request lines, in arguments of 80 000 bytes (a program's argument holds 128 KiB).
std::vector<std::string> manyRequests() {
  std::string lines;
  for (int i = 0; i < 10000; ++i) lines += "get A B\n";
  return std::vector<std::string>(4, lines);
}

class LineClientProgramReset : public ::testing::TestWithParam<ResetRun> {};

TEST_P(LineClientProgramReset, PrintsWhatTheServerSentSaysThatItClosedAndFails) {
  const ResetRun& run = GetParam();
  OneClientPeer peer(
      [&run](const OneClientPeer& self, int client) { closeWithRequestsWaiting(self, client, run); });
  ASSERT_NE(peer.port(), 0);
  std::vector<std::string> arguments = {LINE_CLIENT_PROGRAM, std::to_string(peer.port())};
  arguments.insert(arguments.end(), run.requests.begin(), run.requests.end());
  RunningProgram client(arguments, "/");
  expectToldClose(client, peer.port(), run.output);
}

INSTANTIATE_TEST_SUITE_P(
    ServerResets, LineClientProgramReset,
    ::testing::Values(ResetRun{"BeforeReadingARequest", kThreeRequests, 0, 0, "error too many clients", false,
                               "error too many clients\n"},
                      ResetRun{"AfterAReply", kThreeRequests, 1, 1, nullptr, false, "ok get A B\n"},
                      ResetRun{"WithSoLingerZero", kThreeRequests, 3, 0, "error too many clients", true,
                               "error too many clients\n"},
                      // Sent one by one, they give the reset time to meet a send.
                      ResetRun{"WhileTheClientStillSends", manyRequests(), 0, 0, "error too many clients",
                               false, "error too many clients\n"}),
    [](const ::testing::TestParamInfo<ResetRun>& info) { return std::string(info.param.name); });

}  // namespace
