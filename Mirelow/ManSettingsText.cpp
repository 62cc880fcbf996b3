/*
 * Splits the settings text at commas and quotes each token for the query, setting aside every
 * token that holds a single quote instead of quoting it.
 */
#include "ManSettingsText.h"

#include <cstring>

#include "CharStringToken.h"

namespace ManSettingsText {

CharString quoteAttributes(const char* text, std::vector<CharString>& refused) {
  CharStringToken tokens(text);
  tokens.strtok(",");
  CharString quoted;
  for (int i = 0; i < tokens.tokens(); ++i) {
    const char* token = tokens.token(i);
    // With tokens a, b'c and d, the result is 'a','d' and b'c goes to refused.
    if (std::strchr(token, '\'') != nullptr) {
      refused.emplace_back(token);
      continue;
    }
    // The comma comes only between kept tokens, so a refused first token leaves no leading comma.
    if (!quoted.isEmpty()) quoted += ",";
    quoted += "'";
    quoted += token;
    quoted += "'";
  }
  return quoted;
}

}  // namespace ManSettingsText
