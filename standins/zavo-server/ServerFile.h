// The middleware server library's own file (`-cfg`), as far as the stand-in reads it:
// `key = value` lines, `#` comments; the key `port` (0 ... 65535) opens the loopback
// listener of the line protocol (README.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The longest file taken.
constexpr size_t kServerFileMaxSize = 64 * 1024;

// The port the file gives, none without the key. Throws std::runtime_error with
// "<path>: <reason>" or "<path>:<line>: <reason>".
std::optional<uint16_t> readServerPort(const std::string& path);
// The same for the file's text.
std::optional<uint16_t> parseServerPort(const std::string& text, const std::string& source);
