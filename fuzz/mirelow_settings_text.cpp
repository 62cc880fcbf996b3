// Mirelow's settings texts from the operators: the debug mask and the attribute list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "LogMask.h"
#include "ManSettingsText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int32_t mask = 0;
  parseLogMask(text.c_str(), mask);
  std::vector<CharString> refused;
  const CharString quoted = ManSettingsText::quoteAttributes(text.c_str(), refused);
  // Every token comes back in quotes: an empty text only for an empty list.
  if (!quoted.isEmpty() && (quoted.c_str()[0] != '\'' || quoted.c_str()[quoted.len() - 1] != '\'')) std::abort();
  // No quote inside a token: each one opens or closes a token.
  const std::string list = quoted.c_str();
  for (size_t i = 1; i + 1 < list.size(); ++i) {
    if (list[i] == '\'' && list[i - 1] != ',' && list[i + 1] != ',') std::abort();
  }
  return 0;
}
