// The item lines of the archive configuration file and the number formats of its
// records.
#pragma once

#include <cstdint>

#include "CharString.hxx"

namespace ManConfigItem {

// One item line split into key and value, both without line breaks and trimmed.
// The key is the first run of characters other than "=" (leading "=" skipped).
// For the key "dpe" the value runs, leading "=" skipped, up to the next "="; for
// every other key it is the whole rest of the line after the key's "=".
struct Item {
  CharString key;
  CharString value;
};
Item split(const char* line);

// True when the DPE name can stand in the query's list of names: it holds no
// comma (the separator), no single quote and no brace (the list's delimiters).
bool fitsQuery(const char* name);

// How the plug-in is to print the numbers of a record whose format is the platform's
// own: `format` (lower case) with its kind 'f' or 'e' and width, or kind 0 and width
// -1 when it is neither a "%<width>.20f" nor a "%<width>.20e" format.
struct NumberFormat {
  CharString format;
  char kind = 0;
  int32_t width = -1;
};
NumberFormat platformFormat(const char* format);

}  // namespace ManConfigItem
