#include "FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <fstream>

#include "StringUtils.h"
#include "UtilException.h"

namespace Zavo {
namespace Util {
namespace FileUtils {

namespace {

// Named in failure texts as the place that threw, with the line of the throw.
const char* const SOURCE_NAME = "src/zavo-util/FileUtils";

// Closes the descriptor on every way out. Opened without blocking, so a named pipe without a
// writer cannot hold the caller before it is refused.
class OpenFile {
 public:
  explicit OpenFile(const std::string& fileName)
      : fd_(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  const int fd_;
};

UtilException unableToOpen(const std::string& fileName, int line) {
  return UtilException("Unable to open file: " + fileName + " from " + SOURCE_NAME + ":" +
                       StringUtils::toString(line));
}

UtilException notExisting(const std::string& fileName) {
  return UtilException(StringUtils::format("File %s does not exist", fileName.c_str()));
}

}  // namespace

bool fileExists(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0;
}

std::string stripDirFromFileName(const std::string& path) {
  const std::string::size_type separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

void readFileLines(const std::string& fileName, std::vector<std::string>& lines) {
  std::ifstream file(fileName.c_str());
  if (!file.is_open()) throw unableToOpen(fileName, __LINE__);
  std::string line;
  while (std::getline(file, line)) lines.push_back(line);
  // A folder opens but cannot be read: it must not pass for an empty file.
  if (file.bad()) throw unableToOpen(fileName, __LINE__);
}

void readFileContent(const std::string& fileName, std::vector<signed char>& content) {
  const OpenFile file(fileName);
  if (file.fd() < 0) throw notExisting(fileName);
  // Only a regular file has a size to read; pipes, devices and folders fail like a missing file.
  struct stat status;
  if (::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) throw notExisting(fileName);
  // Reads of a regular file block as usual (a mandatory lock, a slow file system).
  const int flags = ::fcntl(file.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) throw notExisting(fileName);
  std::vector<signed char> bytes(static_cast<size_t>(status.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(file.fd(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    // A file that shrank since it was sized fails too: the content would be incomplete.
    if (got <= 0) throw notExisting(fileName);
    done += static_cast<size_t>(got);
  }
  content.swap(bytes);
}

}  // namespace FileUtils
}  // namespace Util
}  // namespace Zavo
