// ZavoLineClient run as a user scripts it, against a peer of this test: each line given,
// by argument or on standard input, is one request, and the client ends once each is
// answered.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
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
// For a client that takes some 120 MB of replies, on a loaded machine.
constexpr int kLongListEndMs = 120000;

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
  bool readable(int fd) const { return ready(fd, POLLIN) != 0; }
  // Until `fd` has one of `events`: what it has, or 0 once the peer stops.
  short ready(int fd, short events) const {
    pollfd polled{fd, events, 0};
    while (!stop_) {
      if (poll(&polled, 1, kStepMs) > 0) return polled.revents;
    }
    return 0;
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

// As the line server keeps lines for a client: each request line is answered with a longer
// line ("ok <number> " and the line, then dots up to `replyLength`), sent as far as the socket
// takes it; a reply queued while 256 others wait unsent drops the client. Its own send buffer
// is small: what waits is what the client has not read.
class QueueingPeer {
 public:
  static constexpr size_t kMostQueued = 256;

  explicit QueueingPeer(size_t replyLength)
      : replyLength_(replyLength), peer_([this](const OneClientPeer& peer, int client) {
          serve(peer, client);
          close(client);
        }) {}

  uint16_t port() const { return peer_.port(); }
  size_t requests() const { return requests_; }
  bool dropped() const { return dropped_; }

 private:
  void serve(const OneClientPeer& peer, int client) {
    const int small = 4096;
    setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));
    fcntl(client, F_SETFL, fcntl(client, F_GETFL) | O_NONBLOCK);
    std::deque<std::string> queued;
    size_t sentOfFirst = 0;
    std::string received;
    bool ended = false;
    while (!ended || !queued.empty()) {
      const short events = static_cast<short>((ended ? 0 : POLLIN) | (queued.empty() ? 0 : POLLOUT));
      const short happened = peer.ready(client, events);
      if (happened == 0 || (happened & (POLLERR | POLLNVAL))) return;
      if (happened & (POLLIN | POLLHUP)) {
        char chunk[4096];
        const ssize_t got = recv(client, chunk, sizeof(chunk), 0);
        if (got < 0 && errno != EAGAIN && errno != EINTR) return;
        ended = got == 0;
        if (got > 0) received.append(chunk, static_cast<size_t>(got));
      }
      size_t from = 0;
      for (size_t at; (at = received.find('\n', from)) != std::string::npos; from = at + 1) {
        std::string reply =
            "ok " + std::to_string(requests_++) + " " + received.substr(from, at - from) + " ";
        reply.resize(std::max(reply.size(), replyLength_ - 1), '.');
        queued.push_back(reply + "\n");
        if (!send(client, queued, sentOfFirst)) return;
        if (queued.size() > kMostQueued) {
          dropped_ = true;
          return;
        }
      }
      received.erase(0, from);
      if (!send(client, queued, sentOfFirst)) return;
    }
  }

  // What the socket takes now; false when the client has gone.
  static bool send(int client, std::deque<std::string>& queued, size_t& sentOfFirst) {
    while (!queued.empty()) {
      const std::string& first = queued.front();
      const ssize_t sent =
          ::send(client, first.data() + sentOfFirst, first.size() - sentOfFirst, MSG_NOSIGNAL);
      if (sent < 0) return errno == EAGAIN || errno == EINTR;
      sentOfFirst += static_cast<size_t>(sent);
      if (sentOfFirst == first.size()) {
        queued.pop_front();
        sentOfFirst = 0;
      }
    }
    return true;
  }

  const size_t replyLength_;
  std::atomic<size_t> requests_{0};
  std::atomic<bool> dropped_{false};
  // Last: its thread serves through the members above.
  OneClientPeer peer_;
};

// A request list of any length is answered whole: replies 2 000 times as long as their
// requests come to some 120 MB, several times what the sockets' buffers hold, while the
// peer drops the client once 256 of them wait.
TEST(LineClientProgramLongList, TakesTheRepliesAsTheyArriveAndIsAnsweredWhole) {
  constexpr size_t kRequests = 30000;
  constexpr size_t kReplyLength = 4096;
  QueueingPeer peer(kReplyLength);
  ASSERT_NE(peer.port(), 0);
  std::string input;
  for (size_t i = 0; i < kRequests; ++i) input += "g\n";
  RunningProgram client({LINE_CLIENT_PROGRAM, std::to_string(peer.port())}, "/", {}, input);

  const std::optional<int> status = client.awaitEnd(kLongListEndMs);
  ASSERT_TRUE(status.has_value()) << "still running after " << client.output().size() << " bytes of output";
  const std::string& output = client.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
      << output.substr(output.size() - std::min<size_t>(output.size(), 200));
  EXPECT_FALSE(peer.dropped());
  EXPECT_EQ(peer.requests(), kRequests);
  // Each reply printed whole, in order.
  size_t lines = 0;
  bool inOrder = output.size() == kRequests * kReplyLength;
  for (size_t at = 0; inOrder && at < output.size(); at += kReplyLength, ++lines) {
    const std::string start = "ok " + std::to_string(lines) + " g .";
    inOrder = output.compare(at, start.size(), start) == 0 && output[at + kReplyLength - 1] == '\n';
  }
  EXPECT_TRUE(inOrder) << "reply " << lines << " of " << output.size() / kReplyLength;
}

// The port is decimal digits and nothing else, 1 ... 65535: anything else is told as written,
// with the usage, and nothing is tried (" 5" and "+5" would reach port 5).
class LineClientProgramPortRefused : public ::testing::TestWithParam<const char*> {};

TEST_P(LineClientProgramPortRefused, TellsItAsWrittenWithTheUsageAndEndsWithStatus2) {
  RunningProgram client({LINE_CLIENT_PROGRAM, GetParam(), "get A B"}, "/");
  const std::optional<int> status = client.awaitEnd(kEndMs);
  ASSERT_TRUE(status.has_value()) << "still running after: " << client.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << client.output();
  EXPECT_EQ(client.output(), "ZavoLineClient: \"" + std::string(GetParam()) + "\" is no port (1 to 65535)\n" +
                                 "usage: " + LINE_CLIENT_PROGRAM + " <port> [line...]\n");
}

INSTANTIATE_TEST_SUITE_P(NotAPort, LineClientProgramPortRefused,
                         ::testing::Values(" 5", "+5", "5 ", "\t5", "-5", "", "5x", "0x5", "0", "65536",
                                           "99999999999999999999999"));

TEST(LineClientProgramPort, TakesDecimalDigitsWithLeadingZeros) {
  AnsweringPeer peer;
  ASSERT_NE(peer.port(), 0);
  RunningProgram client({LINE_CLIENT_PROGRAM, "00" + std::to_string(peer.port()), "get A B"}, "/");
  const std::optional<int> status = client.awaitEnd(kEndMs);
  ASSERT_TRUE(status.has_value()) << "still running after: " << client.output();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << client.output();
  EXPECT_EQ(client.output(), "ok get A B\n");
}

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
