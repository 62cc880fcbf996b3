#include "ServerFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "LineProtocol.h"

static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "files of any size and inode number");

namespace {

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

[[noreturn]] void fail(const std::string& source, int line, const std::string& reason) {
  throw std::runtime_error(source + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + reason);
}

}  // namespace

std::optional<uint16_t> parseServerPort(const std::string& text, const std::string& source) {
  std::optional<uint16_t> port;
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
    char* end = nullptr;
    errno = 0;
    const long number_ = std::strtol(value.c_str(), &end, 10);
    if (value.empty() || *end != '\0' || errno != 0 || number_ < 0 || number_ > 65535) {
      fail(source, number, "port is 0 ... 65535, not " + escapedLineText(value));
    }
    port = static_cast<uint16_t>(number_);
  }
  return port;
}

std::optional<uint16_t> readServerPort(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) fail(path, 0, std::strerror(errno));
  std::string text;
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  bool failed = !regular;
  char buffer[4096];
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
  const int readError = errno;
  close(fd);
  if (!regular) fail(path, 0, "not a regular file");
  if (failed) fail(path, 0, std::strerror(readError));
  if (text.size() > kServerFileMaxSize) fail(path, 0, "larger than " + std::to_string(kServerFileMaxSize) + " bytes");
  return parseServerPort(text, path);
}
