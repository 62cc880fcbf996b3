// Windows only: the system's text for an error code, as FormatMessageA gives it from
// the system's message table (at most 128 characters, the line break it ends with kept).
#pragma once

#ifdef _WIN32
#include <string>

namespace ManOs {
std::string systemMessage(unsigned long code);
}
#endif
