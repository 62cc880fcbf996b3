// Small text helpers shared by the library's units.
#ifndef TINDRAW_TEXT_H
#define TINDRAW_TEXT_H

#include <string>
#include <string_view>

// The environment variable's value, or null when it is not set.
const char* tindraw_env(const char* name);
// True when the variable's whole value is "ON" in any letter case.
bool tindraw_env_is_on(const char* name);
// The text without carriage returns and line feeds, so that it cannot add
// lines to a request head.
std::string tindraw_without_line_breaks(std::string_view text);

#endif
