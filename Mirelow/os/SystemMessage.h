// Windows only: the system's text for an error code, as FormatMessageA gives it from
// the system's message table, the line break it ends with kept; a longer text is cut to
// its first `longest` characters (128; tests give less).
#pragma once

#ifdef _WIN32
#include <cstddef>
#include <string>

namespace ManOs {
std::string systemMessage(unsigned long code, std::size_t longest = 128);
}
#endif
