#include "tindraw_text.h"

#include <cstdlib>

const char* tindraw_env(const char* name) {
  return std::getenv(name);
}

bool tindraw_env_is_on(const char* name) {
  const char* value = tindraw_env(name);
  return value != nullptr && (value[0] == 'O' || value[0] == 'o') && (value[1] == 'N' || value[1] == 'n') &&
         value[2] == '\0';
}

std::string tindraw_without_line_breaks(std::string_view text) {
  std::string kept;
  kept.reserve(text.size());
  for (const char c : text) {
    if (c != '\r' && c != '\n') kept += c;
  }
  return kept;
}
