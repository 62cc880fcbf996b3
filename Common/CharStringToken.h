#ifndef COMMON_CHARSTRINGTOKEN_H
#define COMMON_CHARSTRINGTOKEN_H

#include "CharString.hxx"
#include "ManVector.h"

// A text that splits itself into tokens at a set of separator characters. A
// backslash before a separator (or at the very end) is dropped and keeps the
// separator inside the token. Each token is a trimmed copy owned by the object.
class CharStringToken : public CharString {
 public:
  explicit CharStringToken(const char* text) : CharString(text) {}
  explicit CharStringToken(const CharString& text) : CharString(text) {}
  ~CharStringToken() override = default;

  // Replaces the tokens by those of `str`; the empty text keeps them.
  void strtok(const char* str, const char* pattern);
  void strtok(const char* pattern) { strtok(c_str(), pattern); }

  int tokens() const { return m_Token.len(); }
  // Null when `pos` is outside 0 ... tokens - 1.
  const char* token(int pos) const;
  const pvector<char*>& reftok() const { return m_Token; }

 private:
  void token4(const char* p);

  pvector<char*> m_Token;
};

#endif
