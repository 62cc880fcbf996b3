// The logging-service stand-in: a host on a loopback address that takes the
// plug-in stand-in's deliveries (see YundNet.h), one connection at a time on its own
// thread, keeps what it received and answers each delivery from a script.
//
// Script entries, used in order, one per delivery ("OK" when the script is empty):
// a reply line ("OK", "OKSLOW", "DEBUG", "REPEAT", "FILEERROR", "SUSPEND", optionally
// followed by a blank and a text, or any other line), "close" (closes without a
// reply), "reset" (aborts the connection), "silence" (never answers; waits until the
// client gives up). A delivery with a file over the limits is read to its end and
// answered "FILEERROR <reason>", none of its files kept; so is one with a length that is
// no number (decimal digits only, within 64 bits), answered at once and then read until the
// client closes. One that breaks the protocol otherwise is dropped and its connection closed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sockets.h"

struct ReceivedFile {
  std::string name;
  std::string content;
};

class LoggingService {
 public:
  static constexpr size_t MAX_NAME = 255;
  static constexpr size_t MAX_FILE = 16 * 1024 * 1024;

  // Listens on 127.0.0.1:`port` (0: a free port). Throws std::runtime_error.
  explicit LoggingService(uint16_t port = 0);
  LoggingService(const LoggingService&) = delete;
  LoggingService& operator=(const LoggingService&) = delete;
  ~LoggingService();

  uint16_t port() const { return port_; }

  void script(const std::vector<std::string>& entries);
  // Every file of every delivery, in arrival order.
  std::vector<ReceivedFile> received() const;
  size_t deliveries() const;
  // Waits until `count` deliveries have been answered (or dropped).
  bool waitForDeliveries(size_t count, std::chrono::milliseconds timeout) const;

 private:
  enum class Delivery {
    WHOLE,           // read to its END
    BROKEN,          // the client went away or broke the protocol
    REFUSED_HEADER,  // a header's length is no number: the rest cannot be read
  };

  void run();
  void serve(yund_sockets::Handle connection);
  // Reads one delivery. `refusal` tells why a file was not taken.
  Delivery readDelivery(yund_sockets::Handle connection, std::vector<ReceivedFile>& files,
                        std::string& refusal);
  bool readLine(yund_sockets::Handle connection, std::string& line, size_t limit);
  bool readBytes(yund_sockets::Handle connection, std::string& data, size_t length);
  bool skipBytes(yund_sockets::Handle connection, unsigned long long length);
  // Reads and drops everything until the client closes, or the service stops.
  void skipToEnd(yund_sockets::Handle connection);
  // Waits for the socket or the stop: true when the socket is readable.
  bool waitReadable(yund_sockets::Handle socket) const;
  std::string nextEntry();

  yund_sockets::Handle listener_ = yund_sockets::kNone;
  // The stop signal: a byte written to the second end wakes waits on the first.
  yund_sockets::Handle wake_[2] = {yund_sockets::kNone, yund_sockets::kNone};
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  mutable std::condition_variable answered_;
  std::deque<std::string> script_;
  std::vector<ReceivedFile> received_;
  size_t deliveries_ = 0;
  std::thread thread_;
};

// A bound loopback port nobody listens on: connections are refused.
class RefusingPort {
 public:
  RefusingPort();
  RefusingPort(const RefusingPort&) = delete;
  RefusingPort& operator=(const RefusingPort&) = delete;
  ~RefusingPort();
  uint16_t port() const { return port_; }

 private:
  yund_sockets::Handle socket_ = yund_sockets::kNone;
  uint16_t port_ = 0;
};
