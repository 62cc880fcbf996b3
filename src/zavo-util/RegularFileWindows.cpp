#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <climits>

#include "RegularFile.h"

namespace Zavo {
namespace Util {

namespace {

// Closes the descriptor on every way out; not handed to child processes.
class OpenFile {
 public:
  explicit OpenFile(const std::string& fileName)
      : fd_(::_open(fileName.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT)) {}
  ~OpenFile() {
    if (fd_ >= 0) ::_close(fd_);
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
  // Only a regular file has a size to read; devices and folders fail like a missing file.
  struct _stat64 status;
  if (::_fstat64(file.fd(), &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return false;
  std::vector<signed char> bytes(static_cast<size_t>(status.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t want = bytes.size() - done < INT_MAX ? bytes.size() - done : INT_MAX;
    const int got = ::_read(file.fd(), bytes.data() + done, static_cast<unsigned>(want));
    // A file that shrank since it was sized fails too: the content would be incomplete.
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  content.swap(bytes);
  return true;
}

}  // namespace Util
}  // namespace Zavo
