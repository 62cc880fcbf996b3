/*
 * Sends a parser's files to the remote host and turns the one-line reply into a return or an
 * exception. Connection owns one non-blocking socket and one deadline, fixed at construction,
 * covering the connect, every write and the reply read. Whenever a call would block, Connection
 * waits on the socket with the time left and fails with netConnFailEx once it runs out.
 * YundNet::send makes a fresh Connection for each call and streams each file as a header line plus
 * its bytes. It ends with "END", reads the reply line, and removes the files only for the words
 * that accept them.
 */
#include "YundNet.h"

#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "Sockets.h"
#include "YundFile.h"
#include "yundlib_ex.h"

namespace {

using Clock = std::chrono::steady_clock;

// ms, when the settings give none.
constexpr int32_t DEFAULT_MAX_SEND_TIME = 30000;

// One connection with a deadline for everything done on it.
class Connection {
 public:
  // The deadline starts here, so the name look-up and connect in open already use up the limit.
  Connection(const std::string& host, int32_t port, int32_t limitMs)
      : peer_(host + ":" + std::to_string(port)),
        limitMs_(limitMs),
        deadline_(Clock::now() + std::chrono::milliseconds(limitMs)) {}
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    if (socket_ != yund_sockets::kNone) yund_sockets::close(socket_);
  }

  void open(const std::string& host, int32_t port) {
    // Neither a name look-up nor htons may take it modulo 65536 to another port.
    if (port < 1 || port > 65535) fail("no port (1 to 65535)");
    int error = 0;
    socket_ = yund_sockets::startConnect(host, port, error);
    if (error == 0) return;
    // -1 is the look-up failure marker of startConnect, not a system error.
    if (error == -1) fail("unknown host");
    if (socket_ == yund_sockets::kNone || !yund_sockets::connectPending(error)) fail(yund_sockets::errorText(error));
    // Becoming writable only means the connect has finished. SO_ERROR, read next, tells whether it
    // succeeded.
    waitFor(true);
    const int pending = yund_sockets::connectError(socket_);
    if (pending != 0) fail(yund_sockets::errorText(pending));
  }

  void write(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      // send may take only part of the data, so done advances by what went and the rest is
      // retried.
      const int64_t sent = yund_sockets::sendSome(socket_, data.data() + done, data.size() - done);
      if (sent > 0) {
        done += static_cast<size_t>(sent);
        continue;
      }
      const int error = yund_sockets::lastError();
      if (!yund_sockets::wouldBlock(error)) fail(yund_sockets::errorText(error));
      waitFor(true);
    }
  }

  // One line without its line break.
  std::string readLine() {
    std::string line;
    while (true) {
      char c;
      // One byte per call, so nothing after the line break is taken from the socket.
      const int64_t got = yund_sockets::receiveSome(socket_, &c, 1);
      if (got == 1) {
        if (c == '\n') break;
        // A line of exactly MAX_REPLY characters is accepted. The next character before a break
        // fails.
        if (line.size() == YundNet::MAX_REPLY) fail("reply longer than " + std::to_string(YundNet::MAX_REPLY));
        line += c;
      } else if (got == 0) {
        fail("connection closed without reply");
      } else {
        const int error = yund_sockets::lastError();
        if (!yund_sockets::wouldBlock(error)) fail(yund_sockets::errorText(error));
        waitFor(false);
      }
    }
    // A reply ending in "\r\n" is taken as well: "OK\r\n" gives "OK".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  }

  const std::string& peer() const { return peer_; }

 private:
  [[noreturn]] void fail(const std::string& reason) const { throw netConnFailEx(peer_ + ": " + reason); }

  void waitFor(bool writable) {
    while (true) {
      // The time left is computed again on each round, so timeouts and interrupted waits never
      // extend the deadline.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Clock::now()).count();
      // For example, with no settings limit this reads "nothing within 30000 ms".
      if (left <= 0) fail("nothing within " + std::to_string(limitMs_) + " ms");
      const int ready = yund_sockets::waitFor(socket_, writable, static_cast<int>(left));
      if (ready > 0) return;
      if (ready < 0) fail(yund_sockets::errorText(yund_sockets::lastError()));
    }
  }

  std::string peer_;
  int32_t limitMs_;
  Clock::time_point deadline_;
  yund_sockets::Handle socket_ = yund_sockets::kNone;
};

std::string contentOf(const YundFile& file) {
  // Read in binary so the length sent in the FILE header is the exact byte count on every
  // platform.
  std::ifstream stream(file.nativePath(), std::ios::binary);
  if (!stream) throw netFileEx(file.path() + ": cannot be read");
  std::ostringstream content;
  content << stream.rdbuf();
  return content.str();
}

}  // namespace

void YundNet::send(oManParser* item, bool, int32_t) {
  const CharString host = settings_->tcp_RemoteHost;
  const int32_t port = settings_->tcp_RemotePort;
  const int32_t limit = settings_->tcp_MaxSendTime;
  // A limit of zero or below falls back to 30000 ms.
  Connection connection(host.str(), port, limit > 0 ? limit : DEFAULT_MAX_SEND_TIME);
  connection.open(host.str(), port);
  for (const auto& file : item->files) {
    // Every file of these parsers is a YundFile, which the factories and newItem create.
    const auto& own = static_cast<const YundFile&>(*file);
    const std::string content = contentOf(own);
    connection.write("FILE " + own.name.str() + " " + std::to_string(content.size()) + "\n" + content);
  }
  connection.write("END\n");
  const std::string line = connection.readLine();
  // Without a blank the whole line is the word, so "REPEAT later" gives "REPEAT" and "OK" stays
  // "OK".
  const std::string word = line.substr(0, line.find(' '));
  const std::string text = connection.peer() + " replied " + line;
  if (word == "OK" || word == "OKSLOW" || word == "DEBUG") {
    // Files are removed before the exception for OKSLOW or DEBUG is thrown, because the host has
    // accepted them.
    for (const auto& file : item->files) static_cast<const YundFile&>(*file).erase();
  }
  if (word == "OK") return;
  if (word == "OKSLOW") throw netConnSlowEx(text);
  if (word == "DEBUG") throw netDebugEx(text);
  if (word == "REPEAT") throw netRepeatEx(text);
  if (word == "FILEERROR") throw netFileEx(text);
  if (word == "SUSPEND") throw netSuspendEx(text);
  // Any other word, including an empty line, is a connection failure.
  throw netConnFailEx(connection.peer() + ": unknown reply " + line);
}
