/*
 * Runs a loopback TCP service on one background thread: run accepts one connection at a time, and
 * serve reads a delivery of "FILE <name> <length>" headers, each followed by that many bytes,
 * until an "END" line, keeps the accepted files and answers from the queued script. Tests queue
 * entries with script and read received and deliveries under mutex_, while waitForDeliveries waits
 * on answered_, which serve signals after each connection. The stop is a byte on the wake_ socket
 * pair; every wait also watches it, so the destructor can end any read in progress before joining
 * the thread.
 */
#include "LoggingService.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

#include "DecimalDigits.h"

namespace {

// sendSome may send fewer bytes than asked, so the loop sends the rest; on an error it stops
// without telling, and the reply stays cut short.
void writeAll(yund_sockets::Handle socket, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const int64_t sent = yund_sockets::sendSome(socket, data.data() + done, data.size() - done);
    if (sent <= 0) return;
    done += static_cast<size_t>(sent);
  }
}

// Outside text for a reply line: its first 32 bytes, those outside 0x20 ... 0x7E as \xHH,
// "..." for a longer text; a reply is read up to 256 characters.
std::string shown(const std::string& text) {
  constexpr size_t MOST = 32;
  std::string out;
  for (size_t i = 0; i < text.size() && i < MOST; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      // Four characters, "\x" and two hex digits, plus the terminating NUL.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(c));
      out += escaped;
    }
  }
  if (text.size() > MOST) out += "...";
  return out;
}

// A file's length: decimal digits and nothing else (no blank, sign or text after them; the
// whole text, a NUL inside included), within 64 bits; else why it is refused.
bool lengthOf(const std::string& text, unsigned long long& length, std::string& refusal) {
  uint64_t read = 0;
  // The limit is the largest 64-bit value, so Above means the digits do not fit in 64 bits;
  // MAX_FILE is checked later in readDelivery.
  const DecimalDigits::Reading reading = DecimalDigits::read(std::string_view(text), UINT64_MAX, read);
  if (reading == DecimalDigits::Reading::NoNumber) {
    refusal = "a file length of \"" + shown(text) + "\" is no number of bytes";
    return false;
  }
  if (reading == DecimalDigits::Reading::Above) {
    // The wording matches the MAX_FILE refusal in readDelivery, with the text as sent in place of
    // a parsed number.
    refusal = "a file of " + shown(text) + " bytes is over the limit of " +
              std::to_string(LoggingService::MAX_FILE);
    return false;
  }
  length = read;
  return true;
}

}  // namespace

LoggingService::LoggingService(uint16_t port) : port_(port) {
  // boundLoopback writes the port it got back into port_, so a port of 0 becomes the one the
  // system chose.
  listener_ = yund_sockets::boundLoopback(port_);
  if (!yund_sockets::listen(listener_) || !yund_sockets::connectedPair(wake_[0], wake_[1])) {
    // The error is read before close, which could replace the thread's last error.
    const int error = yund_sockets::lastError();
    yund_sockets::close(listener_);
    throw std::runtime_error("listen: " + yund_sockets::errorText(error));
  }
  // The thread starts only once the listener and the wake pair exist, since run waits on both.
  thread_ = std::thread([this] { run(); });
}

LoggingService::~LoggingService() {
  // The byte is never read, so wake_[0] stays readable: every later wait in the thread returns
  // false, run leaves its loop, and a connection being served ends its reads.
  yund_sockets::sendSome(wake_[1], "s", 1);
  // Joined before the sockets are closed, so the thread never uses a closed handle.
  thread_.join();
  yund_sockets::close(listener_);
  yund_sockets::close(wake_[0]);
  yund_sockets::close(wake_[1]);
}

void LoggingService::script(const std::vector<std::string>& entries) {
  std::lock_guard<std::mutex> lock(mutex_);
  script_.insert(script_.end(), entries.begin(), entries.end());
}

std::vector<ReceivedFile> LoggingService::received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

size_t LoggingService::deliveries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return deliveries_;
}

bool LoggingService::waitForDeliveries(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  // The predicate is checked under the lock, so a missed or spurious wake-up does no harm; the
  // result is false after the timeout.
  return answered_.wait_for(lock, timeout, [&] { return deliveries_ >= count; });
}

std::string LoggingService::nextEntry() {
  std::lock_guard<std::mutex> lock(mutex_);
  // An empty script answers "OK" and consumes nothing.
  if (script_.empty()) return "OK";
  std::string entry = script_.front();
  script_.pop_front();
  return entry;
}

bool LoggingService::waitReadable(yund_sockets::Handle socket) const {
  // Only 1 counts as readable: when the wake socket is readable (2 or 3) the stop wins even if the
  // socket has data, and -1 counts as a stop too.
  return yund_sockets::waitEitherReadable(socket, wake_[0]) == 1;
}

void LoggingService::run() {
  // Each connection is served to its end before the next is accepted; a failed accept just waits
  // again.
  while (waitReadable(listener_)) {
    const yund_sockets::Handle connection = yund_sockets::accept(listener_);
    if (connection == yund_sockets::kNone) continue;
    serve(connection);
    yund_sockets::close(connection);
  }
}

void LoggingService::serve(yund_sockets::Handle connection) {
  std::vector<ReceivedFile> files;
  std::string refusal;
  const Delivery delivery = readDelivery(connection, files, refusal);
  // A refused delivery comes again whole: none of its files is kept.
  if (!refusal.empty()) files.clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Files read before a delivery broke are kept, as long as none was refused.
    received_.insert(received_.end(), files.begin(), files.end());
  }
  if (delivery == Delivery::REFUSED_HEADER) {
    // Where its file ends is not known: answered at once, the rest read until the client closes.
    writeAll(connection, "FILEERROR " + refusal + "\n");
    skipToEnd(connection);
  } else if (delivery == Delivery::WHOLE) {
    // A refused delivery is answered with its reason and takes no script entry.
    const std::string entry = refusal.empty() ? nextEntry() : "FILEERROR " + refusal;
    if (entry == "silence") {
      // Until the client closes, or the service stops.
      std::string ignored;
      while (readBytes(connection, ignored, 1)) ignored.clear();
    } else if (entry == "reset") {
      yund_sockets::resetOnClose(connection);
    } else if (entry != "close") {
      writeAll(connection, entry + "\n");
    }
  }
  std::lock_guard<std::mutex> lock(mutex_);
  // Counted for every connection whatever became of it, after any reply was written, and every
  // waiter is woken.
  ++deliveries_;
  answered_.notify_all();
}

LoggingService::Delivery LoggingService::readDelivery(yund_sockets::Handle connection,
                                                      std::vector<ReceivedFile>& files,
                                                      std::string& refusal) {
  std::string line;
  // The limit leaves room for "FILE ", a blank and a 20-digit length after a name of MAX_NAME
  // characters; a longer header line breaks the delivery.
  while (readLine(connection, line, MAX_NAME + 32)) {
    if (line == "END") return Delivery::WHOLE;
    // "FILE <name> <length>": the name ends before the last blank, and not in a blank, so
    // that a blank before the length is part of it.
    const size_t blank = line.rfind(' ');
    // The prefix holds a blank, so rfind cannot give npos here; blank <= 5 means nothing follows
    // the prefix but one blank-free word, as in "FILE x".
    if (line.compare(0, 5, "FILE ") != 0 || blank <= 5) return Delivery::BROKEN;
    // For "FILE a  12" the last blank is at 7 and nameEnd is 6, so the length text " 12" keeps a
    // blank that lengthOf refuses.
    const size_t nameEnd = line.find_last_not_of(' ', blank) + 1;
    // A name of blanks only, as in "FILE   5", leaves nameEnd at 4.
    if (nameEnd <= 5) return Delivery::BROKEN;
    ReceivedFile file;
    file.name = line.substr(5, nameEnd - 5);
    unsigned long long length = 0;
    std::string refused;
    if (!lengthOf(line.substr(nameEnd + 1), length, refused)) {
      if (refusal.empty()) refusal = refused;
      // Without a readable length the file's bytes cannot be skipped, so reading stops here.
      return Delivery::REFUSED_HEADER;
    }
    if (length > MAX_FILE || file.name.size() > MAX_NAME) {
      if (refusal.empty()) {
        refusal = length > MAX_FILE ? "a file of " + std::to_string(length) + " bytes is over the limit of " +
                                          std::to_string(MAX_FILE)
                                    : "a file name of " + std::to_string(file.name.size()) +
                                          " characters is over the limit of " + std::to_string(MAX_NAME);
      }
      // The oversized file's bytes are read and dropped so the next header is found; the delivery
      // goes on to its END.
      if (!skipBytes(connection, length)) return Delivery::BROKEN;
    } else {
      if (!readBytes(connection, file.content, static_cast<size_t>(length))) return Delivery::BROKEN;
      files.push_back(std::move(file));
    }
    // readLine appends, so the line must be emptied before the next header.
    line.clear();
  }
  // readLine failed: the client closed, the service stopped, or a line ran past its limit.
  return Delivery::BROKEN;
}

void LoggingService::skipToEnd(yund_sockets::Handle connection) {
  char buffer[4096];
  // Ends at the client's close, at an error, or at the stop.
  while (waitReadable(connection) && yund_sockets::receiveSome(connection, buffer, sizeof buffer) > 0) {
  }
}

bool LoggingService::skipBytes(yund_sockets::Handle connection, unsigned long long length) {
  constexpr size_t CHUNK = 64 * 1024;
  std::string chunk;
  while (length > 0) {
    // At most 64 KiB is held at a time, however large the 64-bit length.
    const size_t part = static_cast<size_t>(std::min<unsigned long long>(length, CHUNK));
    // readBytes appends, so each chunk starts empty.
    chunk.clear();
    if (!readBytes(connection, chunk, part)) return false;
    length -= part;
  }
  return true;
}

bool LoggingService::readLine(yund_sockets::Handle connection, std::string& line, size_t limit) {
  std::string c;
  // One byte at a time, so nothing after the newline is taken from the socket; a line of more than
  // limit characters fails, and a '\r' stays in the line.
  while (line.size() <= limit && readBytes(connection, c, 1)) {
    if (c[0] == '\n') return true;
    line += c[0];
    c.clear();
  }
  return false;
}

bool LoggingService::readBytes(yund_sockets::Handle connection, std::string& data, size_t length) {
  char buffer[4096];
  while (length > 0) {
    // Each receive first waits, so the stop ends a read that would otherwise block.
    if (!waitReadable(connection)) return false;
    const int64_t got = yund_sockets::receiveSome(connection, buffer, std::min(length, sizeof buffer));
    // 0 means the peer ended before length bytes arrived.
    if (got <= 0) return false;
    data.append(buffer, static_cast<size_t>(got));
    length -= static_cast<size_t>(got);
  }
  return true;
}

RefusingPort::RefusingPort() {
  // The socket is bound but never set to listen, so connections to port_ are refused;
  // boundLoopback writes the chosen port back into port_.
  socket_ = yund_sockets::boundLoopback(port_);
}

RefusingPort::~RefusingPort() {
  yund_sockets::close(socket_);
}
