/*
 * Reads environment settings and prepares texts for a request head and for a length-limited error
 * text, keeping no state of its own.
 */
#include "tindraw_text.h"

#include <cstdlib>

const char* tindraw_env(const char* name) {
  return std::getenv(name);
}

bool tindraw_env_is_on(const char* name) {
  const char* value = tindraw_env(name);
  // Each later character is read only when the one before it matched, so a shorter value never
  // reads past its terminating zero.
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

std::size_t tindraw_cut_length(std::string_view text, std::size_t limit) {
  constexpr std::string_view kEscapeStart = "\\x";
  constexpr std::size_t kEscapeLength = 4;
  if (text.size() <= limit) return text.size();
  // Only an escape that starts within the last three kept characters can be cut.
  const std::size_t from = limit >= kEscapeLength - 1 ? limit - (kEscapeLength - 1) : 0;
  for (std::size_t at = from; at < limit; ++at) {
    if (text.substr(at, kEscapeStart.size()) == kEscapeStart) return at;
  }
  return limit;
}
