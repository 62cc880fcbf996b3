#ifndef PLATFORM_REPORTEDTEXT_HXX
#define PLATFORM_REPORTEDTEXT_HXX

#include <string>

// Text of the project's files and command line in the stand-in's reports: control bytes and
// bytes above 0x7E as \xHH, at most 512 bytes of it, then "..." when there was more.
std::string reportedText(const std::string& text);

#endif
