// Settings texts that Mirelow turns into values: the debug mask and the list of
// archive attributes that its queries select.
#pragma once

#include <cstdint>
#include <vector>

#include "CharString.hxx"

namespace ManSettingsText {

// The debug mask of `Settings.man_ShowStatistics`: a hexadecimal number, with or
// without "0x"; a larger number gives every bit. False for a text that holds no
// number, which leaves `mask` as it was.
bool parseMask(const char* text, uint32_t& mask);

// `Settings.sql_DataAttributes`: each comma-separated token in single quotes,
// joined by ","; the empty text for no tokens. A token that holds a quote would close
// its quotes early and change the query: it is left out and added to `refused`.
CharString quoteAttributes(const char* text, std::vector<CharString>& refused);

}  // namespace ManSettingsText
