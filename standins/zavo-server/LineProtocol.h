// The line protocol of the server stand-in's loopback listener (README.md): requests
// read from a client's line, and the texts of replies and updates.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "kivData.h"

// The longest request line taken, without its line end.
constexpr size_t kLineMaxLength = 4096;

struct LineRequest {
  enum Verb { Get, Set, Sub, Unsub };
  Verb verb = Get;
  std::string device;
  std::string property;
  kivData values;  // set: the tags and values to set
};

// A line that is not a request; its text is the error line's.
class LineError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws LineError at the first fault; the line has no line end.
LineRequest parseRequestLine(const std::string& line);

// "<tag>=<type>:<value> ..." of every entry, in the container's order.
std::string formatLineData(const kivData& data);

// Outside text for an error line: bytes outside 0x20 ... 0x7E as \xHH, at most
// `limit` bytes of it shown.
std::string escapedLineText(const std::string& text, size_t limit = 64);
