#include "ManSettingsText.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "CharStringToken.h"

namespace ManSettingsText {

bool parseMask(const char* text, uint32_t& mask) {
  if (text == nullptr) return false;
  char* end = nullptr;
  errno = 0;
  const unsigned long long value = std::strtoull(text, &end, 16);
  if (end == text) return false;
  mask = (errno == ERANGE || value > UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(value);
  return true;
}

CharString quoteAttributes(const char* text, std::vector<CharString>& refused) {
  CharStringToken tokens(text);
  tokens.strtok(",");
  CharString quoted;
  for (int i = 0; i < tokens.tokens(); ++i) {
    const char* token = tokens.token(i);
    if (std::strchr(token, '\'') != nullptr) {
      refused.emplace_back(token);
      continue;
    }
    if (!quoted.isEmpty()) quoted += ",";
    quoted += "'";
    quoted += token;
    quoted += "'";
  }
  return quoted;
}

}  // namespace ManSettingsText
