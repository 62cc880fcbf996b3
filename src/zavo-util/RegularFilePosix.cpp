#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "RegularFile.h"

static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "files of any size and inode number");

namespace Zavo {
namespace Util {

namespace {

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

}  // namespace

bool readRegularFile(const std::string& fileName, std::vector<signed char>& content) {
  const OpenFile file(fileName);
  if (file.fd() < 0) return false;
  // Only a regular file has a size to read; pipes, devices and folders fail like a missing file.
  struct stat status;
  if (::fstat(file.fd(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  // Reads of a regular file block as usual (a mandatory lock, a slow file system).
  const int flags = ::fcntl(file.fd(), F_GETFL);
  if (flags < 0 || ::fcntl(file.fd(), F_SETFL, flags & ~O_NONBLOCK) != 0) return false;
  // A size beyond what the address space holds fails too, rather than being cut to what fits.
  if (static_cast<uint64_t>(status.st_size) > std::vector<signed char>().max_size()) return false;
  std::vector<signed char> bytes(static_cast<size_t>(status.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(file.fd(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    // A file that shrank since it was sized fails too: the content would be incomplete.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  content.swap(bytes);
  return true;
}

}  // namespace Util
}  // namespace Zavo
