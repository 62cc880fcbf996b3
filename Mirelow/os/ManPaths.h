// Paths are UTF-8 text on every system. Windows reaches a name outside its ANSI code page
// only through its wide (UTF-16) calls: the portable layer converts where it calls them.
#pragma once

#include <filesystem>
#include <string>

namespace ManOs {

// The path as the system's calls and the standard library's file operations take it: on
// Windows UTF-16, where a byte that is no UTF-8 becomes U+FFFD, which names no file.
std::filesystem::path nativePath(const std::string& path);

#ifdef _WIN32
// Wide text that Windows gives (a file name, an argument) as UTF-8; a lone surrogate
// becomes U+FFFD.
std::string utf8Text(const wchar_t* text);
#endif

}  // namespace ManOs
