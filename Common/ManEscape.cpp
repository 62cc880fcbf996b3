/*
 * Escapes a C string for a log line one byte at a time, copying printable ASCII as it is and
 * writing every other byte as "\x" plus two hexadecimal digits.
 */
#include "ManEscape.h"

#include <string>

namespace ManEscape {

CharString forLog(const char* text) {
  if (text == nullptr) return CharString();
  static const char HEX[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char* c = text; *c != '\0'; ++c) {
    const auto byte = static_cast<unsigned char>(*c);
    if (byte >= 0x20 && byte < 0x7F) {
      escaped += *c;
    } else {
      escaped += "\\x";
      escaped += HEX[byte >> 4];
      escaped += HEX[byte & 0xF];
    }
  }
  return CharString(escaped.c_str(), escaped.size());
}

}  // namespace ManEscape
