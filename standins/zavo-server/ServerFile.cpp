/*
 * Turns the server's settings file into a port number. readServerPort opens the file, reads it
 * whole within the size cap and passes its text to parseServerPort, which works through it line by
 * line. Blank lines and lines starting with '#' are skipped. Every other line must be `port =
 * <digits>`, and any other shape stops the parse with a runtime_error that names the file and
 * line. A port given more than once is reported through the note callback, and the last valid one
 * is kept.
 */
#include "ServerFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "DecimalDigits.h"
#include "LineProtocol.h"

static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "files of any size and inode number");

namespace {

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  // Both ends are trimmed, so "  port = 5 \r" gives "port = 5"; the \r covers files with CRLF line
  // ends.
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// "<source>:<line>: " or, for the whole file, "<source>: ".
std::string place(const std::string& source, int line) {
  return escapedLineText(source, source.size()) + (line > 0 ? ":" + std::to_string(line) : std::string()) +
         ": ";
}

[[noreturn]] void fail(const std::string& source, int line, const std::string& reason) {
  throw std::runtime_error(place(source, line) + reason);
}

// Digits only (no sign, no blank), 0 ... 65535.
std::optional<uint16_t> portNumber(const std::string& text) {
  uint64_t number = 0;
  // 65535 is passed as the bound, so only a number that fits is returned and the cast below keeps
  // its whole value.
  if (DecimalDigits::read(std::string_view(text), 65535, number) != DecimalDigits::Reading::Number)
    return std::nullopt;
  return static_cast<uint16_t>(number);
}

}  // namespace

std::optional<uint16_t> parseServerPort(const std::string& text, const std::string& source,
                                        const ServerFileNote& note) {
  std::optional<uint16_t> port;
  int portLine = 0;
  std::istringstream lines(text);
  std::string raw;
  for (int number = 1; std::getline(lines, raw); ++number) {
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) fail(source, number, "no '=' in " + escapedLineText(line));
    const std::string key = trimmed(line.substr(0, equals));
    const std::string value = trimmed(line.substr(equals + 1));
    if (key != "port") fail(source, number, "unknown key " + escapedLineText(key));
    // The port is assigned before the repeat is noted, which is why the last valid line is the one
    // that holds.
    port = portNumber(value);
    if (!port) fail(source, number, "port is 0 ... 65535, not " + escapedLineText(value));
    if (portLine > 0) {
      note(place(source, number) + "port given again (before on line " + std::to_string(portLine) +
           "), the last one holds");
    }
    // Remembers this line so a later port line can name where the earlier one was.
    portLine = number;
  }
  return port;
}

std::optional<uint16_t> readServerPort(const std::string& path, const ServerFileNote& note) {
  // O_NONBLOCK stops the open from hanging on a FIFO that has no writer; the fstat check then
  // refuses anything that is not a regular file.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail(path, 0, std::strerror(errno));
  std::string text;
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  bool failed = !regular;
  char buffer[4096];
  // The loop goes on only while the text is within the cap, so it reads at most one buffer past
  // it. That is enough to tell the file is too large without reading all of it.
  while (!failed && text.size() <= kServerFileMaxSize) {
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      failed = true;
      break;
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  // errno is saved before close can overwrite it.
  const int readError = errno;
  close(fd);
  // These checks come after close, so the descriptor is released before any throw.
  if (!regular) fail(path, 0, "not a regular file");
  if (failed) fail(path, 0, std::strerror(readError));
  if (text.size() > kServerFileMaxSize) fail(path, 0, "larger than " + std::to_string(kServerFileMaxSize) + " bytes");
  return parseServerPort(text, path, note);
}
