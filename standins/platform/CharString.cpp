/*
 * Implements the text wrapper on its std::string: conversions, concatenation, pattern replacement
 * and trimming, with every null C text treated as the empty text.
 */
#include "CharString.hxx"

#include <cstring>

CharString::CharString(const char* text) : text_(text ? text : "") {}

CharString::CharString(const char* text, size_t length) {
  // strnlen stops at the first NUL within `length`, so a buffer longer than its text keeps only
  // the text; for example "ab\0cd" with length 5 gives "ab".
  if (text) text_.assign(text, strnlen(text, length));
}

CharString& CharString::operator=(const char* text) {
  text_ = text ? text : "";
  return *this;
}

CharString::~CharString() = default;

CharString& CharString::operator+=(const CharString& other) {
  text_ += other.text_;
  return *this;
}

CharString& CharString::operator+=(const char* other) {
  if (other) text_ += other;
  return *this;
}

CharString& CharString::operator+=(char c) {
  text_ += c;
  return *this;
}

int CharString::replace(const char* from, const char* to) {
  if (!from || !*from) return 0;
  const std::string pattern(from);
  const std::string replacement(to ? to : "");
  std::string result;
  int count = 0;
  size_t start = 0;
  // Each search starts after the previous match, so matches never overlap: replacing "aa" in "aaa"
  // finds one match, giving the replacement followed by "a".
  for (size_t at = text_.find(pattern); at != std::string::npos; at = text_.find(pattern, start)) {
    result.append(text_, start, at - start);
    result += replacement;
    start = at + pattern.size();
    ++count;
  }
  // With no match the text is left as it was, not rebuilt.
  if (count == 0) return 0;
  result.append(text_, start, std::string::npos);
  text_ = std::move(result);
  return count;
}

void CharString::trim(bool trailingOnly) {
  static const char* const kBlanks = " \t\r\n";
  const size_t last = text_.find_last_not_of(kBlanks);
  // A text that is empty or holds only blanks becomes empty, whichever ends were asked for.
  if (last == std::string::npos) {
    text_.clear();
    return;
  }
  text_.erase(last + 1);
  if (!trailingOnly) text_.erase(0, text_.find_first_not_of(kBlanks));
}

CharString operator+(const CharString& a, const CharString& b) {
  CharString result(a);
  result += b;
  return result;
}

CharString operator+(const CharString& a, const char* b) {
  CharString result(a);
  result += b;
  return result;
}

CharString operator+(const char* a, const CharString& b) {
  CharString result(a);
  result += b;
  return result;
}

CharString operator+(const CharString& a, char b) {
  CharString result(a);
  result += b;
  return result;
}
