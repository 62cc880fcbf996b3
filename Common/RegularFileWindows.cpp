#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <string>

#include "RegularFile.h"

namespace {

// Paths are UTF-8 text; Windows takes any name in UTF-16 only (the narrow calls read the ANSI
// code page). A byte that is no UTF-8 becomes U+FFFD, which names no file.
std::wstring widePath(const char* path) {
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
  std::wstring wide(length > 1 ? length - 1 : 0, L'\0');
  if (length > 1) ::MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), length);
  return wide;
}

}  // namespace

std::FILE* openRegularFile(const char* path, bool& notRegular) {
  notRegular = false;
  const std::wstring wide = widePath(path);
  // Binary, so that the bytes read as on POSIX; not handed to child processes. A Windows
  // open does not wait for a writer.
  const int fd = ::_wopen(wide.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    // The C runtime opens no folder: one is refused as on POSIX, not taken for a missing file.
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    notRegular = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    return nullptr;
  }
  struct _stat64 status;
  if (::_fstat64(fd, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) {
    notRegular = true;
    ::_close(fd);
    return nullptr;
  }
  std::FILE* file = ::_fdopen(fd, "rb");
  if (file == nullptr) ::_close(fd);
  return file;
}
