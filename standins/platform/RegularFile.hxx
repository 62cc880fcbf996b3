// Files of a project that the stand-ins read themselves: whole, regular files only,
// of bounded size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

// Device and inode: the same file by whichever path.
using FileIdentity = std::pair<uint64_t, uint64_t>;

// The whole of the regular file at `path`, of at most `maxSize` bytes, opened without
// blocking (a FIFO would wait for a writer); its identity too, when asked for. Throws
// std::runtime_error "<path>: cannot be read", "<path>: not a regular file" or
// "<path>: larger than <maxSize> bytes".
std::string readRegularFile(const std::string& path, size_t maxSize, FileIdentity* identity = nullptr);
