/*
 * Opens project files and identifies them on POSIX systems. A file is opened without blocking,
 * checked to be regular, switched back to blocking reads and then wrapped in a stdio stream. Its
 * identity is the device and inode pair that stat gives.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileAccess.hxx"

static_assert(sizeof(off_t) == 8 && sizeof(ino_t) == 8, "files of any size and inode number");

namespace FileAccess {
namespace {

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

}  // namespace

std::filesystem::path nativePath(const std::string& path) {
  return path;
}

std::FILE* open(const char* path, bool& notRegular) {
  notRegular = false;
  // Without blocking: a FIFO without a writer would hold the open forever.
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat status;
  const int flags = ::fcntl(fd, F_GETFL);
  // Reads of a regular file block as usual (a slow file system).
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
      ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    // Also set when fstat or either fcntl call fails, not only for a file that is not regular.
    notRegular = true;
    ::close(fd);
    return nullptr;
  }
  std::FILE* file = ::fdopen(fd, "r");
  // When fdopen fails, the descriptor is still ours to close; on success the stream owns it, and
  // fclose closes both.
  if (file == nullptr) ::close(fd);
  return file;
}

bool fileIdentity(const char* path, FileIdentity& identity) {
  struct stat status {};
  if (path == nullptr || ::stat(path, &status) != 0) return false;
  identity = identityOf(status);
  return true;
}

bool fileIdentity(std::FILE* file, FileIdentity& identity) {
  struct stat status {};
  if (::fstat(::fileno(file), &status) != 0) return false;
  identity = identityOf(status);
  return true;
}

}  // namespace FileAccess
