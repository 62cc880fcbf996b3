#include "CharStringToken.h"

#include <cstring>
#include <memory>
#include <string>

#include "ManCommon.h"

const char* CharStringToken::token(int pos) const {
  if (pos < 0 || pos >= tokens()) return nullptr;
  return m_Token[pos];
}

void CharStringToken::strtok(const char* str, const char* pattern) {
  if (str == nullptr || *str == '\0') return;
  if (pattern == nullptr) pattern = "";
  // The old tokens live until the new ones stand, since `str` may be one of them.
  pvector<char*> previous;
  previous.swap(m_Token);

  auto isSeparator = [pattern](char c) { return c != '\0' && std::strchr(pattern, c) != nullptr; };
  std::string current;
  bool escaped = false;
  for (const char* c = str; *c != '\0'; ++c) {
    if (*c == '\\' && (c[1] == '\0' || isSeparator(c[1]))) {
      escaped = true;
    } else if (isSeparator(*c) && !escaped) {
      token4(current.c_str());
      current.clear();
    } else {
      current += *c;
      escaped = false;
    }
  }
  // The emptiness test comes before the cleaning, so a last token of line ends stays.
  if (!current.empty()) token4(current.c_str());
}

void CharStringToken::token4(const char* p) {
  std::unique_ptr<char[]> copy(common::strdup(p));
  common::trim(copy.get());
  m_Token.add(copy.get());
  copy.release();
}
