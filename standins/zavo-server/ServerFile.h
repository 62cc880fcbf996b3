// The middleware server library's own file (`-cfg`), as far as the stand-in reads it:
// `key = value` lines, `#` comments; the key `port` (0 ... 65535) opens the loopback
// listener of the line protocol (README.md).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The longest file taken.
constexpr size_t kServerFileMaxSize = 64 * 1024;

// Hears what the file gives that is taken but worth a word, as "<path>:<line>: <note>".
using ServerFileNote = std::function<void(const std::string&)>;

// The port the file gives, none without the key; a port given again is noted and the last
// one holds. Throws std::runtime_error with "<path>: <reason>" or "<path>:<line>: <reason>";
// the path, and the file's text in a reason or note, with bytes outside 0x20 ... 0x7E as \xHH.
std::optional<uint16_t> readServerPort(const std::string& path, const ServerFileNote& note);
// The same for the file's text.
std::optional<uint16_t> parseServerPort(const std::string& text, const std::string& source,
                                        const ServerFileNote& note);
