// The settings text of the archive attributes that Mirelow's queries select.
#pragma once

#include <cstdint>
#include <vector>

#include "CharString.hxx"

namespace ManSettingsText {

// `Settings.sql_DataAttributes`: each comma-separated token in single quotes,
// joined by ","; the empty text for no tokens. A token that holds a quote would close
// its quotes early and change the query: it is left out and added to `refused`.
CharString quoteAttributes(const char* text, std::vector<CharString>& refused);

}  // namespace ManSettingsText
