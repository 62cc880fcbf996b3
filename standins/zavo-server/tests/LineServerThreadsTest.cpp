#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LineProtocol.h"
#include "LineServer.h"
#include "ManClock.h"
#include "OpenFileLimit.h"
#include "PlatformClock.hxx"
#include "ServerLibrary.h"
#include "ZavoServerControls.h"
#include "apmDataAccess.h"
#include "qelServer.h"
#include "zavolibs.h"

namespace {

// Serves the value the test gives it, as the tag "value" (an int) or "text".
class ValueAccess : public apmDataAccess {
 public:
  using apmDataAccess::apmDataAccess;

  void get(kivData* out, const kivData*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (text_.empty()) {
      out->insert("value", value_);
    } else {
      out->insert("text", text_.c_str());
    }
  }
  void value(int32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    value_ = value;
  }
  void text(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    text_ = text;
  }

 private:
  std::mutex mutex_;
  int32_t value_ = 7;
  std::string text_;
};

// A client of the loopback listener; every read waits at most 5 s.
class Client {
 public:
  // Not connected yet.
  Client() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    timeval wait{5, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
  }
  explicit Client(uint16_t port, int receiveBuffer = 0) : Client() {
    if (receiveBuffer > 0) setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    connectTo(port);
  }
  ~Client() { close(fd_); }

  bool connectTo(uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    return connected_;
  }
  bool connected() const { return connected_; }
  void say(const std::string& text) {
    ASSERT_EQ(send(fd_, text.data(), text.size(), MSG_NOSIGNAL), ssize_t(text.size()));
  }
  // The next line without its end; "<closed>" when the server closed, "<nothing>" after 5 s.
  std::string line() {
    std::string text;
    char c = 0;
    for (;;) {
      const ssize_t got = recv(fd_, &c, 1, 0);
      if (got == 0) return "<closed>";
      if (got < 0) return errno == EAGAIN ? "<nothing>" : "<closed>";
      if (c == '\n') return text;
      text += c;
    }
  }
  std::string ask(const std::string& request) {
    say(request + "\n");
    return line();
  }

 private:
  int fd_;
  bool connected_ = false;
};

class LineServerThreads : public ::testing::Test {
 protected:
  void SetUp() override {
    ZavoServerControls::reset();
    std::ofstream(file_) << "# any free port\nport = 0\n";
    g_sConfigFile = file_.c_str();
    zavolibsInit(0, nullptr);
    in_ = addProperty("Boiler", "Setpoint", 3);
    out_ = addProperty("Boiler", "Temperature", 2);
    zavolibsStart();
    port_ = ServerLibrary::instance().listeningPort();
    ASSERT_NE(port_, 0);
  }
  void TearDown() override {
    ZavoServerControls::reset();
    std::remove(file_.c_str());
  }

  ValueAccess* addProperty(const char* dev, const char* prop, int direction) {
    qelServer* server = theServer;
    qelDev* device = server->dev(server->add(dev));
    qelProp* property = device->prop(device->add(prop));
    property->direction(direction);
    auto* access = new ValueAccess(property);
    zavolibsAttachDda2Prop(access);
    return access;
  }

  // The manager's main loop: the next queued set, within 5 s; its value under "value".
  bool applyNextSet(int32_t& value) {
    for (int i = 0; i < 5000; ++i) {
      qelProp* prop = nullptr;
      const qelProp::kiv_set* request = nullptr;
      if (apmDataAccess::has_set(prop, request)) {
        value = request->data.extractInt("value");
        apmDataAccess::eof_set(prop);
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // The library started again with `text` as its file; what it logged then.
  std::string restartedWith(const std::string& text) const {
    zavolibsStop();
    std::ofstream(file_) << text;
    testing::internal::CaptureStdout();
    zavolibsStart();
    return testing::internal::GetCapturedStdout();
  }

  const std::string file_ = "zavo_server_lines." + std::to_string(getpid()) + ".cfg";
  uint16_t port_ = 0;
  ValueAccess* in_ = nullptr;
  ValueAccess* out_ = nullptr;
};

TEST_F(LineServerThreads, ReadsAndSetsThroughTheSetQueue) {
  Client client(port_);
  ASSERT_TRUE(client.connected());
  EXPECT_EQ(client.ask("get Boiler Temperature"), "ok Boiler Temperature value=int:7");
  client.say("set Boiler Setpoint value=int:68\r\n");
  // Answered only once the main loop has applied it.
  int32_t applied = 0;
  ASSERT_TRUE(applyNextSet(applied));
  EXPECT_EQ(applied, 68);
  EXPECT_EQ(client.line(), "ok");
  EXPECT_EQ(client.ask("set Boiler Temperature value=int:1"), "error Temperature is not settable");
  EXPECT_EQ(client.ask("get Boiler Pressure"), "error no property Boiler$Pressure");
  EXPECT_EQ(theServer.load()->setQueueSize(), 0u);
}

TEST_F(LineServerThreads, ABadLineIsAnsweredAndChangesNothing) {
  Client client(port_);
  EXPECT_EQ(client.ask("set Boiler Setpoint value=int:x"), "error not an integer: x");
  EXPECT_EQ(client.ask("set Boiler Setpoint value=int:1 value"), "error missing '=' after tag");
  // Answered once, however many reads the line takes; the connection goes on.
  for (const size_t length : {kLineMaxLength + 100, 5 * kLineMaxLength}) {
    client.say(std::string(length, 'x') + " set Boiler Setpoint value=int:1\n");
    EXPECT_EQ(client.line(), "error line too long") << length;
    EXPECT_EQ(client.ask("get Boiler Setpoint"), "ok Boiler Setpoint value=int:7") << length;
  }
  EXPECT_EQ(theServer.load()->setQueueSize(), 0u);
}

TEST_F(LineServerThreads, AReplyOverItsBoundBecomesAnErrorLine) {
  Client client(port_);
  out_->text(std::string(64 * 1024, 't'));
  EXPECT_EQ(client.ask("get Boiler Temperature"), "error reply longer than 65536 bytes");
  EXPECT_EQ(client.ask("get Boiler Setpoint"), "ok Boiler Setpoint value=int:7");
}

TEST_F(LineServerThreads, SubscribersGetUpdateLinesUntilTheyUnsubscribe) {
  Client client(port_);
  EXPECT_EQ(client.ask("sub Boiler Temperature"), "ok");
  EXPECT_EQ(client.ask("sub Boiler Temperature"), "error already subscribed to Boiler Temperature");
  out_->value(72);
  theServer.load()->find("Boiler", "Temperature")->update(nullptr);
  EXPECT_EQ(client.line(), "update Boiler Temperature value=int:72");
  EXPECT_EQ(client.ask("unsub Boiler Temperature"), "ok");
  EXPECT_EQ(client.ask("unsub Boiler Temperature"), "error not subscribed to Boiler Temperature");
  EXPECT_TRUE(ServerLibrary::instance().subscribers(theServer.load()->find("Boiler", "Temperature")).empty());
}

TEST_F(LineServerThreads, SubscriptionsBeyondTheLimitAreRefused) {
  for (size_t i = 0; i < LineServer::MAX_SUBSCRIPTIONS; ++i)
    addProperty("Tank", ("Level" + std::to_string(i)).c_str(), 2);
  Client client(port_);
  for (size_t i = 0; i < LineServer::MAX_SUBSCRIPTIONS; ++i) {
    ASSERT_EQ(client.ask("sub Tank Level" + std::to_string(i)), "ok") << i;
  }
  EXPECT_EQ(client.ask("sub Boiler Temperature"), "error too many subscriptions for Boiler Temperature");
  EXPECT_TRUE(ServerLibrary::instance().subscribers(theServer.load()->find("Boiler", "Temperature")).empty());
  EXPECT_EQ(client.ask("unsub Tank Level0"), "ok");
  EXPECT_EQ(client.ask("sub Boiler Temperature"), "ok");
}

TEST_F(LineServerThreads, ASlowClientIsDroppedWithoutHoldingTheServer) {
  Client slow(port_, 4096);
  ASSERT_EQ(slow.ask("sub Boiler Temperature"), "ok");
  out_->text(std::string(16 * 1024, 't'));
  qelProp* temperature = theServer.load()->find("Boiler", "Temperature");
  constexpr int kUpdates = 1500;
  for (int i = 0; i < kUpdates; ++i) temperature->update(nullptr);
  // Others are still served meanwhile.
  Client other(port_);
  EXPECT_EQ(other.ask("get Boiler Setpoint"), "ok Boiler Setpoint value=int:7");
  int updates = 0;
  std::string line;
  while ((line = slow.line()).rfind("update ", 0) == 0) ++updates;
  EXPECT_EQ(line, "<closed>");
  EXPECT_LT(updates, kUpdates);
}

TEST_F(LineServerThreads, ClientsBeyondTheLimitAreRefused) {
  std::vector<std::unique_ptr<Client>> clients;
  for (size_t i = 0; i < LineServer::MAX_CLIENTS; ++i) {
    clients.push_back(std::make_unique<Client>(port_));
    // Answered: the server has taken it.
    ASSERT_EQ(clients.back()->ask("get Boiler Setpoint"), "ok Boiler Setpoint value=int:7");
  }
  Client refused(port_);
  EXPECT_EQ(refused.line(), "error too many clients");
  EXPECT_EQ(refused.line(), "<closed>");
  clients.pop_back();
  // A place is free once the server has seen the close.
  std::string answer;
  for (int i = 0; i < 100 && answer.rfind("ok ", 0) != 0; ++i)
    answer = Client(port_).ask("get Boiler Setpoint");
  EXPECT_EQ(answer, "ok Boiler Setpoint value=int:7");
}

// A plant's clients connect at once, each asking before it reads anything: the first 1 000
// and more are served, each one beyond the limit is still told so.
TEST_F(LineServerThreads, AThousandClientsAtOnceAreServedAndThoseBeyondTheLimitToldSo) {
  constexpr size_t kPlant = 1000;
  constexpr size_t kBeyond = 8;
  const size_t total = std::max(kPlant, LineServer::MAX_CLIENTS) + kBeyond;
  // Both ends of each connection are in this process.
  if (raiseOpenFileLimit(2 * total + 256) < 2 * total + 256)
    GTEST_SKIP() << "the process may not open enough files";
  std::vector<std::unique_ptr<Client>> clients;
  for (size_t i = 0; i < total; ++i) {
    clients.push_back(std::make_unique<Client>(port_));
    ASSERT_TRUE(clients.back()->connected()) << i;
    clients.back()->say("get Boiler Setpoint\n");
  }
  std::map<std::string, size_t> answers;
  for (const auto& client : clients) ++answers[client->line()];
  const size_t served = answers["ok Boiler Setpoint value=int:7"];
  EXPECT_GE(served, kPlant);
  EXPECT_EQ(served, LineServer::MAX_CLIENTS);
  EXPECT_EQ(answers["error too many clients"], total - served);
  EXPECT_EQ(answers.size(), 2u);
}

// The process's own limit of open files set, for a while, to the files it has open.
class NoMoreFiles {
 public:
  NoMoreFiles() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    // The lowest free number: each below it is open.
    const int free = dup(0);
    close(free);
    rlimit low = saved_;
    low.rlim_cur = static_cast<rlim_t>(free);
    set_ = setrlimit(RLIMIT_NOFILE, &low) == 0;
  }
  ~NoMoreFiles() { setrlimit(RLIMIT_NOFILE, &saved_); }
  bool set() const { return set_; }

 private:
  rlimit saved_{};
  bool set_ = false;
};

// The listener out of files, its pause on virtual time.
class OutOfFilesThreads : public LineServerThreads {
 protected:
  void SetUp() override {
    LineServerThreads::SetUp();
    PlatformClock::useVirtual(1329942208045);
    ManClock::bind(&PlatformClock::nowMs);
  }
  void TearDown() override {
    ZavoServerControls::reset();
    ManClock::bind(nullptr);
    PlatformClock::useSystem();
    LineServerThreads::TearDown();
  }

  // The listener's counts once `done` holds for them, waited for at most 5 s.
  template <class Done>
  static LineServer::OutOfFiles countsOnce(Done done) {
    LineServer::OutOfFiles counts = ServerLibrary::instance().lineOutOfFiles();
    for (int i = 0; i < 5000 && !done(counts); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      counts = ServerLibrary::instance().lineOutOfFiles();
    }
    return counts;
  }

  // Connects `client` with no file free, waits out `pauses` pauses of the listener and
  // gives the accepts refused after the first refusal, a few turns of the poll into each
  // pause and at its end. The checks come after: they need files of their own, and so do
  // the sanitizers' checks of what they report.
  std::vector<uint32_t> refusedAcrossPauses(Client& client, uint32_t pauses) {
    std::vector<uint32_t> refused;
    refused.reserve(2 * pauses + 1);
    const uint32_t earlier = ServerLibrary::instance().lineOutOfFiles().refusedAccepts;
    NoMoreFiles noMore;
    if (!noMore.set() || !client.connectTo(port_)) return refused;
    refused.push_back(
        countsOnce([earlier](const LineServer::OutOfFiles& c) { return c.refusedAccepts > earlier; }).refusedAccepts);
    for (uint32_t pause = 0; pause < pauses; ++pause) {
      const uint32_t turns = ServerLibrary::instance().lineOutOfFiles().pausedTurns;
      refused.push_back(
          countsOnce([turns](const LineServer::OutOfFiles& c) { return c.pausedTurns >= turns + 3; }).refusedAccepts);
      PlatformClock::advance(LineServer::ACCEPT_PAUSE_MS);
      const uint32_t before = refused.back();
      refused.push_back(
          countsOnce([before](const LineServer::OutOfFiles& c) { return c.refusedAccepts > before; }).refusedAccepts);
    }
    return refused;
  }
};

// Out of files, a connection waits in the listen queue: the listener is tried once when the
// client comes, once after each pause and never within one, and the client is served once a
// file is free. The log tells it once, and again only after an accept in between.
TEST_F(OutOfFilesThreads, AClientWaitsIdlyWhileTheProcessMayOpenNoMoreFiles) {
  testing::internal::CaptureStdout();
  Client first;
  const std::vector<uint32_t> firstTime = refusedAcrossPauses(first, 3);
  PlatformClock::advance(LineServer::ACCEPT_PAUSE_MS);
  const std::string firstAnswer = first.ask("get Boiler Setpoint");
  Client second;
  const std::vector<uint32_t> secondTime = refusedAcrossPauses(second, 1);
  PlatformClock::advance(LineServer::ACCEPT_PAUSE_MS);
  const std::string secondAnswer = second.ask("get Boiler Setpoint");
  const std::string logged = testing::internal::GetCapturedStdout();

  EXPECT_EQ(firstTime, (std::vector<uint32_t>{1, 1, 2, 2, 3, 3, 4}));
  EXPECT_EQ(firstAnswer, "ok Boiler Setpoint value=int:7");
  EXPECT_EQ(secondTime, (std::vector<uint32_t>{5, 5, 6}));
  EXPECT_EQ(secondAnswer, "ok Boiler Setpoint value=int:7");
  const std::string told = ") ZavoServer line listener - accept: Too many open files (open-file limit ";
  size_t lines = 0;
  for (size_t at = logged.find(told); at != std::string::npos; at = logged.find(told, at + 1)) {
    ++lines;
    EXPECT_NE(logged.find("), new clients wait in the listen queue\n", at), std::string::npos) << logged;
  }
  EXPECT_EQ(lines, 2u) << logged;
}

TEST_F(LineServerThreads, OnlyTheLoopbackAddressIsServed) {
  // Another address of the loopback network reaches a listener bound to any address.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK + 1);
  address.sin_port = htons(port_);
  EXPECT_NE(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  close(fd);
  EXPECT_TRUE(Client(port_).connected());
}

TEST_F(LineServerThreads, StoppingTheLibraryClosesTheConnections) {
  Client client(port_);
  EXPECT_EQ(client.ask("sub Boiler Temperature"), "ok");
  zavolibsStop();
  EXPECT_EQ(client.line(), "<closed>");
  EXPECT_EQ(ServerLibrary::instance().listeningPort(), 0);
}

TEST_F(LineServerThreads, AServerFileThatDoesNotReadIsLoggedAndNothingListens) {
  const std::string logged = restartedWith("host = x\n");
  EXPECT_EQ(ServerLibrary::instance().listeningPort(), 0);
  EXPECT_NE(logged.find(") ZavoServer - " + file_ + ":1: unknown key host"), std::string::npos) << logged;
}

TEST_F(LineServerThreads, APortGivenAgainIsLoggedAndTheLastOneHolds) {
  // The first one would listen on port 1, or without the privilege be tried again.
  const std::string logged = restartedWith("port = 1\nport = 0\n");
  EXPECT_NE(ServerLibrary::instance().listeningPort(), 0);
  EXPECT_NE(ServerLibrary::instance().listeningPort(), 1);
  const size_t told = logged.find(") ZavoServer - " + file_ +
                                  ":2: port given again (before on line 1), the last one holds\n");
  ASSERT_NE(told, std::string::npos) << logged;
  EXPECT_EQ(logged.rfind("(WARN at ", told), logged.rfind('\n', told) + 1) << logged;
}

// A listener of another process on 127.0.0.1, on a free port; closed with the object.
class TakenPort {
 public:
  TakenPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && listen(fd_, 1) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port_ = ntohs(address.sin_port);
    }
  }
  ~TakenPort() { release(); }
  uint16_t port() const { return port_; }
  void release() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
  uint16_t port_ = 0;
};

// The listen retries on virtual time: the library started on a port in use.
class ListenRetryThreads : public LineServerThreads {
 protected:
  void SetUp() override {
    LineServerThreads::SetUp();
    zavolibsStop();
    ASSERT_NE(taken_.port(), 0);
    std::ofstream(file_) << "port = " << taken_.port() << "\n";
    PlatformClock::useVirtual(1329942208045);
    ManClock::bind(&PlatformClock::nowMs);
    testing::internal::CaptureStdout();
    zavolibsStart();
  }
  void TearDown() override {
    ZavoServerControls::reset();
    ManClock::bind(nullptr);
    PlatformClock::useSystem();
    LineServerThreads::TearDown();
  }

  // Moves virtual time on by a retry period and waits at most 5 s for the retry; the port
  // listened on then, 0 for none.
  static uint16_t portAfterARetry() {
    ServerLibrary& library = ServerLibrary::instance();
    const uint32_t attempts = library.listenAttempts();
    PlatformClock::advance(ServerLibrary::LISTEN_RETRY_MS);
    for (int i = 0; i < 5000 && library.listenAttempts() == attempts; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(library.listenAttempts(), attempts + 1);
    return library.listeningPort();
  }

  TakenPort taken_;
};

TEST_F(ListenRetryThreads, APortInUseIsTriedAgainUntilItIsFree) {
  EXPECT_EQ(ServerLibrary::instance().listeningPort(), 0);
  EXPECT_EQ(portAfterARetry(), 0) << "still in use";
  EXPECT_EQ(portAfterARetry(), 0) << "still in use";
  taken_.release();
  const uint16_t port = portAfterARetry();
  EXPECT_EQ(port, taken_.port());
  EXPECT_EQ(Client(port).ask("get Boiler Setpoint"), "ok Boiler Setpoint value=int:7");
  // Stopped first: the line after the listener's opening is written.
  zavolibsStop();
  const std::string logged = testing::internal::GetCapturedStdout();
  const std::string taken = "127.0.0.1:" + std::to_string(taken_.port());
  // One line at the first failure, one once listening.
  const std::string failure =
      ") ZavoServer - " + taken + ": Address already in use, tried again every second\n";
  const size_t failed = logged.find(failure);
  EXPECT_NE(failed, std::string::npos) << logged;
  EXPECT_EQ(logged.find(failure, failed + 1), std::string::npos) << logged;
  EXPECT_NE(logged.find(") ZavoServer line protocol on " + taken + "\n", failed), std::string::npos)
      << logged;
}

// Once per start: a second start neither tries nor logs while retrying or listening.
TEST_F(ListenRetryThreads, ASecondStartAddsNoAttempt) {
  ServerLibrary& library = ServerLibrary::instance();
  zavolibsStart();
  EXPECT_EQ(library.listenAttempts(), 1u);
  taken_.release();
  EXPECT_EQ(portAfterARetry(), taken_.port());
  zavolibsStart();
  EXPECT_EQ(library.listenAttempts(), 2u);
  EXPECT_EQ(library.listeningPort(), taken_.port());
  zavolibsStop();
  const std::string logged = testing::internal::GetCapturedStdout();
  const size_t failed = logged.find("Address already in use");
  EXPECT_NE(failed, std::string::npos) << logged;
  EXPECT_EQ(logged.find("Address already in use", failed + 1), std::string::npos) << logged;
}

// A stop ends the retries at once, on virtual time too; the next start tries afresh.
TEST_F(ListenRetryThreads, AStopEndsTheRetries) {
  zavolibsStop();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(ServerLibrary::instance().listeningPort(), 0);
  taken_.release();
  zavolibsStart();
  EXPECT_EQ(ServerLibrary::instance().listeningPort(), taken_.port());
}

}  // namespace
