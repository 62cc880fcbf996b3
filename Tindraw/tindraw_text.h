// Small text helpers shared by the library's units.
#ifndef TINDRAW_TEXT_H
#define TINDRAW_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

// The environment variable's value, or null when it is not set.
const char* tindraw_env(const char* name);
// True when the variable's whole value is "ON" in any letter case.
bool tindraw_env_is_on(const char* name);
// The text without carriage returns and line feeds, so that it cannot add
// lines to a request head.
std::string tindraw_without_line_breaks(std::string_view text);
// The length of the text cut to at most `limit` characters, shortened further
// so that the cut does not go through an escape "\xNN" of a peer's byte: the
// escape is left out whole.
std::size_t tindraw_cut_length(std::string_view text, std::size_t limit);

#endif
