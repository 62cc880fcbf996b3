#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "RegularFile.h"

std::FILE* openRegularFile(const char* path, bool& notRegular) {
  notRegular = false;
  // Binary, so that the bytes read as on POSIX; not handed to child processes. A Windows
  // open does not wait for a writer.
  const int fd = ::_open(path, _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    // The C runtime opens no folder: one is refused as on POSIX, not taken for a missing file.
    const DWORD attributes = ::GetFileAttributesA(path);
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
