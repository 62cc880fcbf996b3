#ifndef COMMON_REGULARFILE_H
#define COMMON_REGULARFILE_H

#include <cstdio>

// Opens an outside file for reading its bytes as they are, taking only a
// regular file: a directory, a FIFO or a device is refused without blocking
// on its open. Null when the file could not be opened or was refused;
// `notRegular` then tells which. The path is UTF-8 text on every system. One
// source per system (RegularFilePosix.cpp, RegularFileWindows.cpp).
std::FILE* openRegularFile(const char* path, bool& notRegular);

// Closes what it opened, for a std::unique_ptr.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

#endif
