#ifndef ZAVO_CLIENT_QELTAG_H
#define ZAVO_CLIENT_QELTAG_H

#include <cstdint>

#include "KivVars.h"
#include "ManCommon.h"

// One named middleware value with its validity and device time stamp. The
// library reads and fills the fields; their order and widths are fixed.
class qelTag {
 public:
  // `tagName` is copied; null stays null.
  explicit qelTag(const char* tagName)
      : name(common::strdup(tagName)), valid(true), periph_time(false), sec(0), milli(0) {}
  qelTag(const qelTag&) = delete;
  qelTag& operator=(const qelTag&) = delete;
  // Frees the name, then the holder goes as its own destruction does.
  virtual ~qelTag() { delete[] name; }

  kiv_vars data;
  char* name;
  bool valid;
  bool periph_time;
  int32_t sec;
  int32_t milli;
};
// The library fills tags through their fields.
static_assert(sizeof(qelTag::valid) == 1 && sizeof(qelTag::periph_time) == 1 && sizeof(qelTag::sec) == 4 &&
                  sizeof(qelTag::milli) == 4,
              "qelTag field widths");

#endif
