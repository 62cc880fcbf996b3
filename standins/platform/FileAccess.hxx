// How the stand-ins open the project's files; one source per OS (FileAccessPosix.cpp,
// FileAccessWindows.cpp). RegularFile.hxx reads them through it. Paths are UTF-8 text on
// every system.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

namespace FileAccess {

// The path as the system's file calls take it, for the standard library's streams and file
// operations: on Windows the UTF-8 text made UTF-16, which reaches names outside the ANSI
// code page.
std::filesystem::path nativePath(const std::string& path);

// Opens an outside file for reading its bytes as they are, taking only a regular file:
// a directory, a FIFO or a device is refused without blocking on its open. Null when
// the file could not be opened or was refused; `notRegular` then tells which.
std::FILE* open(const char* path, bool& notRegular);
// Closes what it opened, for a std::unique_ptr.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Device and file number: the same for every path that leads to one file.
using FileIdentity = std::pair<uint64_t, uint64_t>;
// False when the file cannot be looked at.
bool fileIdentity(const char* path, FileIdentity& identity);
bool fileIdentity(std::FILE* file, FileIdentity& identity);

}  // namespace FileAccess
