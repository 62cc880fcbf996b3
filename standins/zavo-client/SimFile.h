#ifndef ZAVO_CLIENT_SIMFILE_H
#define ZAVO_CLIENT_SIMFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "SimModel.h"

// The simulated-device file (format in the README). Lines are at most
// kSimFileMaxLine characters, the file at most kSimFileMaxSize bytes. A fault
// throws std::runtime_error "<source>:<line>: <reason>" and nothing of the
// text is kept; a file that cannot be read, is no regular file or is too large
// "<path>: <reason>". The file bound takes a million lines of a few hundred bytes each.
constexpr size_t kSimFileMaxLine = 4096;
constexpr size_t kSimFileMaxSize = size_t{256} << 20;

// The devices of `text`; their properties' periods start at `startMs`.
SimModel parseSimDevices(const std::string& text, const char* source, int64_t startMs);
SimModel readSimDevices(const char* path, int64_t startMs);

#endif
