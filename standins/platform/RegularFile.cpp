#include "RegularFile.hxx"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

std::string readRegularFile(const std::string& path, size_t maxSize, FileIdentity* identity) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(path + ": cannot be read");
  struct stat status {};
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  if (identity != nullptr) {
    *identity = {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
  }
  std::string text;
  bool failed = false;
  char buffer[65536];
  while (regular && text.size() <= maxSize) {
    const ssize_t got = read(fd, buffer, sizeof(buffer));
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      failed = true;
      break;
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  if (!regular) throw std::runtime_error(path + ": not a regular file");
  if (failed) throw std::runtime_error(path + ": cannot be read");
  if (text.size() > maxSize)
    throw std::runtime_error(path + ": larger than " + std::to_string(maxSize) + " bytes");
  return text;
}
