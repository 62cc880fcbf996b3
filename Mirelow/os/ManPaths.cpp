/*
 * On Windows, converts between UTF-8 and UTF-16, each way with two calls: the first asks for the
 * size and the second fills the buffer. On other systems the path passes through unchanged.
 */
#include "ManPaths.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace ManOs {

#ifdef _WIN32

std::filesystem::path nativePath(const std::string& path) {
  const int size = static_cast<int>(path.size());
  // With a null buffer the call returns the wide length needed; an empty path skips the call and
  // yields an empty path.
  std::wstring wide(size > 0 ? MultiByteToWideChar(CP_UTF8, 0, path.data(), size, nullptr, 0) : 0, L'\0');
  if (!wide.empty())
    MultiByteToWideChar(CP_UTF8, 0, path.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

std::string utf8Text(const wchar_t* text) {
  // The length from -1 counts the closing null, hence length - 1. A result of 0 (failure) or 1
  // (empty text) gives "".
  const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(length > 1 ? length - 1 : 0, '\0');
  if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), length, nullptr, nullptr);
  return utf8;
}

#else

std::filesystem::path nativePath(const std::string& path) {
  return path;
}

#endif

}  // namespace ManOs
