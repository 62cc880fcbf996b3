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

// One client on a loopback port of its own: each request line is answered with "ok "
// and the line, and kept; with `answers` given, the connection is closed after that many
// answers.
class AnsweringPeer {
 public:
  explicit AnsweringPeer(int answers = -1)
      : listener_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)), answers_(answers) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        listen(listener_, 1) == 0 &&
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
    thread_ = std::thread([this] { serve(); });
  }
  ~AnsweringPeer() {
    stop_ = true;
    thread_.join();
    close(listener_);
  }
  AnsweringPeer(const AnsweringPeer&) = delete;
  AnsweringPeer& operator=(const AnsweringPeer&) = delete;

  uint16_t port() const { return port_; }
  std::vector<std::string> requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  // Until `fd` is readable (true) or the peer stops.
  bool readable(int fd) const {
    pollfd polled{fd, POLLIN, 0};
    while (!stop_) {
      if (poll(&polled, 1, kStepMs) > 0) return true;
    }
    return false;
  }

  void serve() {
    if (!readable(listener_)) return;
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    std::string received;
    char chunk[4096];
    while (client >= 0 && readable(client)) {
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
    if (client >= 0) close(client);
  }

  int listener_;
  const int answers_;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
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

class LineClientProgramClosed : public ::testing::TestWithParam<ClosedRun> {};

// The server closing while the client still waits on it (for an answer, or for updates after
// an accepted subscription) is said, and the status is not 0.
TEST_P(LineClientProgramClosed, SaysThatTheServerClosedAndFails) {
  AnsweringPeer peer(GetParam().answers);
  ASSERT_NE(peer.port(), 0);
  const std::string port = std::to_string(peer.port());
  RunningProgram client({LINE_CLIENT_PROGRAM, port, GetParam().request}, "/");

  const std::optional<int> status = client.awaitEnd(kEndMs);
  ASSERT_TRUE(status.has_value()) << "still running after: " << client.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << client.output();
  EXPECT_EQ(client.output(), GetParam().output + "127.0.0.1:" + port + ": the server closed the connection\n");
}

INSTANTIATE_TEST_SUITE_P(
    ServerCloses, LineClientProgramClosed,
    ::testing::Values(ClosedRun{"AfterAnAcceptedSubscription", "sub A B", 1, "ok sub A B\n"},
                      ClosedRun{"BeforeAnswering", "get A B", 0, ""}),
    [](const ::testing::TestParamInfo<ClosedRun>& info) { return std::string(info.param.name); });

}  // namespace
