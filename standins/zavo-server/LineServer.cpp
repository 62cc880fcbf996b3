#include "LineServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "LineProtocol.h"
#include "ManClock.h"
#include "ManLogLines.h"
#include "OpenFileLimit.h"
#include "ZavoServerClient.h"

namespace {

// The longest reply or update line queued; a longer one becomes an error line.
constexpr size_t kReplyMaxLength = 64 * 1024;
// Files the rest of the manager keeps open beside the clients.
constexpr rlim_t kOtherFiles = 256;
// Connections taken from the listen queue per turn of the poll.
constexpr int kAcceptBatch = 16;
// The poll's step while the listener waits out its pause: the pause runs on the toolkit's
// clock, which tests drive.
constexpr int kAcceptPauseStepMs = 10;

std::string errorLine(const std::string& text) {
  return "error " + escapedLineText(text, 256);
}

}  // namespace

// The poll's wake-up pipe, kept by every client while a reply or an update may come for it.
class LineWaker {
 public:
  LineWaker() {
    if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0)
      throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
  }
  ~LineWaker() {
    close(fds_[0]);
    close(fds_[1]);
  }
  LineWaker(const LineWaker&) = delete;
  LineWaker& operator=(const LineWaker&) = delete;

  // A full pipe already wakes the poll.
  void wake() {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(fds_[1], &byte, 1);
  }
  int readEnd() const { return fds_[0]; }
  void drain() {
    char bytes[64];
    while (read(fds_[0], bytes, sizeof(bytes)) > 0) {
    }
  }

 private:
  int fds_[2];
};

// One connected client. The socket and the bytes being sent are the poll thread's; the input,
// the queue of lines, the pending request and the subscriptions are shared under the mutex.
class LineClient : public std::enable_shared_from_this<LineClient> {
 public:
  LineClient(int fd, std::shared_ptr<LineWaker> waker) : fd_(fd), waker_(std::move(waker)) {}

  int fd() const { return fd_; }

  // Queues a line; a full queue drops the client. Never blocks for long.
  void send(std::string line, bool answersRequest = false) {
    if (line.size() > kReplyMaxLength)
      line = "error reply longer than " + std::to_string(kReplyMaxLength) + " bytes";
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (answersRequest) pending_ = false;
      if (dropped_) return;
      if (queued_.size() >= LineServer::MAX_QUEUED_LINES) {
        dropped_ = true;
        queued_.clear();
      } else {
        queued_.push_back(std::move(line) + "\n");
      }
    }
    ready_ = true;
    waker_->wake();
  }

  // True once after lines were queued or the client was dropped: the poll thread has work.
  bool takeReady() { return ready_.exchange(false); }

  bool dropped() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dropped_;
  }

  short events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    short wanted = 0;
    if (!eof_ && !pending_ && input_.size() <= kLineMaxLength) wanted |= POLLIN;
    if (!sending_.empty() || !queued_.empty()) wanted |= POLLOUT;
    return wanted;
  }

  // False when the peer has gone or failed.
  bool receive() {
    char buffer[4096];
    const ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
    if (got < 0) return errno == EAGAIN || errno == EINTR;
    std::lock_guard<std::mutex> lock(mutex_);
    if (got == 0) {
      eof_ = true;
    } else {
      input_.append(buffer, static_cast<size_t>(got));
    }
    return true;
  }

  // False when the peer has gone or failed.
  bool transmit() {
    if (sending_.empty()) {
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::string& line : queued_) sending_ += line;
      queued_.clear();
    }
    while (!sending_.empty()) {
      const ssize_t sent = ::send(fd_, sending_.data(), sending_.size(), MSG_NOSIGNAL);
      if (sent < 0) return errno == EAGAIN || errno == EINTR;
      sending_.erase(0, static_cast<size_t>(sent));
    }
    return true;
  }

  // Handles the complete lines received, one request at a time: the next waits for the
  // reply to the one before, so replies come in the order of the requests.
  void serveLines() {
    for (;;) {
      std::string line;
      bool tooLong = false;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (pending_ || dropped_) return;
        const size_t end = input_.find('\n');
        if (end == std::string::npos) {
          if (input_.size() <= kLineMaxLength) return;
          // A line too long is answered once; its rest, up to its line end, is skipped.
          input_.clear();
          if (skipping_) continue;
          tooLong = true;
          skipping_ = true;
        } else {
          line = input_.substr(0, end);
          input_.erase(0, end + 1);
          if (skipping_) {
            skipping_ = false;
            continue;
          }
        }
      }
      if (tooLong) {
        send(errorLine("line too long"));
        continue;
      }
      if (!line.empty() && line.back() == '\r') line.pop_back();
      serve(line);
    }
  }

  // Ended by the peer, with every request answered and every line sent.
  bool finished() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return eof_ && !pending_ && input_.find('\n') == std::string::npos && queued_.empty() && sending_.empty();
  }

  void endSubscriptions() {
    std::map<std::string, std::shared_ptr<ZavoServerSubscriber>> ended;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      ended.swap(subscriptions_);
    }
    for (auto& subscription : ended) ZavoServerClient::unsubscribe(subscription.second);
  }

 private:
  void serve(const std::string& line) {
    LineRequest request;
    try {
      request = parseRequestLine(line);
    } catch (const LineError& ex) {
      send(errorLine(ex.what()));
      return;
    }
    const std::string key = request.device + " " + request.property;
    if (request.verb == LineRequest::Unsub) {
      std::shared_ptr<ZavoServerSubscriber> ended;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = subscriptions_.find(key);
        if (found != subscriptions_.end()) {
          ended = found->second;
          subscriptions_.erase(found);
        }
      }
      if (ended) ZavoServerClient::unsubscribe(ended);
      send(ended ? "ok" : errorLine("not subscribed to " + key));
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_ = true;
    }
    const std::weak_ptr<LineClient> self = weak_from_this();
    bool started = false;
    switch (request.verb) {
      case LineRequest::Get:
        started =
            ZavoServerClient::readAsync(request.device, request.property, [self, key](ZavoServerReply reply) {
              answer(self,
                     reply.ok ? "ok " + key + " " + formatLineData(reply.data) : errorLine(reply.error));
            });
        break;
      case LineRequest::Set:
        started = ZavoServerClient::setAsync(
            request.device, request.property, request.values,
            [self](ZavoServerReply reply) { answer(self, reply.ok ? "ok" : errorLine(reply.error)); });
        break;
      default:
        started = subscribe(key, request);
        break;
    }
    if (!started) send(errorLine("server not started"), true);
  }

  bool subscribe(const std::string& key, const LineRequest& request) {
    const char* refused = nullptr;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (subscriptions_.count(key) != 0) {
        refused = "already subscribed to ";
      } else if (subscriptions_.size() >= LineServer::MAX_SUBSCRIPTIONS) {
        refused = "too many subscriptions for ";
      }
    }
    if (refused != nullptr) {
      send(errorLine(refused + key), true);
      return true;
    }
    auto subscription = std::make_shared<Subscription>(weak_from_this(), key);
    const std::weak_ptr<LineClient> self = weak_from_this();
    return ZavoServerClient::subscribeAsync(request.device, request.property, subscription,
                                            [self, key, subscription](ZavoServerReply reply) {
                                              const auto client = self.lock();
                                              // A client closed meanwhile keeps nothing.
                                              if (!client || (reply.ok && !client->keep(key, subscription))) {
                                                ZavoServerClient::unsubscribe(subscription);
                                                return;
                                              }
                                              client->send(reply.ok ? "ok" : errorLine(reply.error), true);
                                            });
  }

  // False once the client is closed.
  bool keep(const std::string& key, std::shared_ptr<ZavoServerSubscriber> subscription) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return false;
    subscriptions_[key] = std::move(subscription);
    return true;
  }

  static void answer(const std::weak_ptr<LineClient>& self, std::string line) {
    if (const auto client = self.lock()) client->send(std::move(line), true);
  }

  // The update lines of one subscription.
  class Subscription : public ZavoServerSubscriber {
   public:
    Subscription(std::weak_ptr<LineClient> client, std::string key)
        : client_(std::move(client)), key_(std::move(key)) {}
    void push(ZavoServerReply reply) override {
      const auto client = client_.lock();
      if (!client) return;
      client->send("update " + key_ + " " + (reply.ok ? formatLineData(reply.data) : errorLine(reply.error)));
    }

   private:
    std::weak_ptr<LineClient> client_;
    std::string key_;
  };

  const int fd_;
  const std::shared_ptr<LineWaker> waker_;
  std::atomic<bool> ready_{false};
  std::string sending_;  // the poll thread's
  mutable std::mutex mutex_;
  std::string input_;
  bool skipping_ = false;
  bool eof_ = false;
  bool pending_ = false;
  bool dropped_ = false;
  bool closed_ = false;
  std::deque<std::string> queued_;
  std::map<std::string, std::shared_ptr<ZavoServerSubscriber>> subscriptions_;
};

LineServer::LineServer(uint16_t port) : waker_(std::make_shared<LineWaker>()) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0) throw std::runtime_error(std::string("socket: ") + std::strerror(errno));
  const int reuse = 1;
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  socklen_t length = sizeof(address);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, SOMAXCONN) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    const std::string reason = std::strerror(errno);
    close(listener_);
    throw std::runtime_error("127.0.0.1:" + std::to_string(port) + ": " + reason);
  }
  port_ = ntohs(address.sin_port);
  // Each client is a file.
  raiseOpenFileLimit(static_cast<rlim_t>(MAX_CLIENTS) + kOtherFiles);
  thread_ = std::thread([this] { run(); });
}

LineServer::~LineServer() {
  stopping_ = true;
  waker_->wake();
  thread_.join();
  for (size_t i = clients_.size(); i > 0; --i) closeClient(i - 1);
  close(listener_);
}

void LineServer::run() {
  // Nothing here throws but allocation; a failed one ends serving, logged, not the process.
  try {
    // Out of files: the connections wait in the listen queue until this instant.
    bool acceptPaused = false;
    int64_t resumeAccepts = 0;
    while (!stopping_) {
      if (acceptPaused && steadyTimeMs() >= resumeAccepts) acceptPaused = false;
      const short listening = acceptPaused ? 0 : POLLIN;
      std::vector<pollfd> polled = {{waker_->readEnd(), POLLIN, 0}, {listener_, listening, 0}};
      for (const auto& client : clients_) polled.push_back({client->fd(), client->events(), 0});
      if (poll(polled.data(), polled.size(), acceptPaused ? kAcceptPauseStepMs : -1) < 0 && errno != EINTR) {
        log(ETYP_ANY, CharString("ZavoServer line listener - poll: ") + std::strerror(errno), true);
        return;
      }
      if (acceptPaused) ++pausedTurns_;
      waker_->drain();
      // The clients polled, before a new one joins; only those with something to do.
      for (size_t i = polled.size() - 2; i > 0; --i) {
        LineClient& client = *clients_[i - 1];
        const short events = polled[i + 1].revents;
        const bool ready = client.takeReady();
        if (!ready && events == 0) continue;
        // A peer that closed both ways can take no reply.
        bool alive = !(events & (POLLERR | POLLNVAL | POLLHUP));
        if (alive && (events & POLLIN)) alive = client.receive();
        if (alive) client.serveLines();
        if (alive) alive = client.transmit();
        if (!alive || client.dropped() || client.finished()) closeClient(i - 1);
      }
      if ((polled[1].revents & POLLIN) && !accept()) {
        acceptPaused = true;
        resumeAccepts = steadyTimeMs() + ACCEPT_PAUSE_MS;
      }
    }
  } catch (const std::exception& ex) {
    log(ETYP_ANY, CharString("ZavoServer line listener - ") + ex.what(), true);
  }
}

bool LineServer::accept() {
  // A few at a time: the clients' own lines, their ends among them, come between.
  for (int taken = 0; taken < kAcceptBatch; ++taken) {
    const int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      const int error = errno;
      if (error != EMFILE && error != ENFILE && error != ENOBUFS && error != ENOMEM) return true;
      ++refusedAccepts_;
      if (!outOfFilesTold_) {
        outOfFilesTold_ = true;
        rlimit limit{};
        const std::string allowed = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                        ? std::to_string(limit.rlim_cur)
                                        : std::string("unknown");
        log(WTYP_ANY,
            CharString("ZavoServer line listener - accept: ") + std::strerror(error) + " (open-file limit " +
                allowed.c_str() + "), new clients wait in the listen queue",
            true);
      }
      return false;
    }
    outOfFilesTold_ = false;
    if (clients_.size() >= MAX_CLIENTS) {
      static const char refused[] = "error too many clients\n";
      [[maybe_unused]] const ssize_t sent = ::send(fd, refused, sizeof(refused) - 1, MSG_NOSIGNAL);
      close(fd);
      continue;
    }
    clients_.push_back(std::make_shared<LineClient>(fd, waker_));
  }
  return true;
}

void LineServer::closeClient(size_t index) {
  const std::shared_ptr<LineClient> client = clients_[index];
  clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
  if (client->dropped())
    log(WTYP_ANY, "ZavoServer line client dropped: it did not take its lines in time", true);
  client->endSubscriptions();
  close(client->fd());
}
