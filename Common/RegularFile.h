#ifndef COMMON_REGULARFILE_H
#define COMMON_REGULARFILE_H

#include <cstdio>

// Opens an outside file for reading in text mode, taking only a regular file:
// a directory, a FIFO or a device is refused without blocking on its open.
// Null when the file could not be opened or was refused; `notRegular` then
// tells which. Each system's build supplies its own definition.
std::FILE* openRegularFile(const char* path, bool& notRegular);

#endif
