#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "FileAccess.hxx"

namespace FileAccess {
namespace {

// Volume and file index: the inode of a Windows file, which the C runtime's stat leaves 0.
bool identityOf(HANDLE handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &info)) return false;
  identity = {info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return true;
}

}  // namespace

// A byte that is no UTF-8 becomes U+FFFD, which names no file.
std::filesystem::path nativePath(const std::string& path) {
  const int size = static_cast<int>(path.size());
  std::wstring wide(size > 0 ? ::MultiByteToWideChar(CP_UTF8, 0, path.data(), size, nullptr, 0) : 0, L'\0');
  if (!wide.empty())
    ::MultiByteToWideChar(CP_UTF8, 0, path.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::FILE* open(const char* path, bool& notRegular) {
  notRegular = false;
  const std::filesystem::path native = nativePath(path);
  // Binary, so that the bytes read as on POSIX; not handed to child processes. A Windows
  // open does not wait for a writer.
  const int fd = ::_wopen(native.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    // The C runtime opens no folder: one is refused as on POSIX, not taken for a missing file.
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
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

bool fileIdentity(const char* path, FileIdentity& identity) {
  if (path == nullptr) return false;
  // Without access rights: only the file's information is asked for; folders open too.
  const HANDLE handle =
      ::CreateFileW(nativePath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const bool known = identityOf(handle, identity);
  if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  return known;
}

bool fileIdentity(std::FILE* file, FileIdentity& identity) {
  return identityOf(reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file))), identity);
}

}  // namespace FileAccess
