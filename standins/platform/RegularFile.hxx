// Files of a project that the stand-ins read themselves: whole, regular files only,
// of bounded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "FileAccess.hxx"

// The same for every path that leads to one file.
using FileIdentity = FileAccess::FileIdentity;

// The whole of the regular file at `path`, of at most `maxSize` bytes, opened without
// blocking (a FIFO would wait for a writer); its identity too, when asked for. Throws
// std::runtime_error "<path>: cannot be read", "<path>: not a regular file" or
// "<path>: larger than <maxSize> bytes".
std::string readRegularFile(const std::string& path, size_t maxSize, FileIdentity* identity = nullptr);
