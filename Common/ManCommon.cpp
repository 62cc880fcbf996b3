/*
 * Text helpers that copy, trim and split C strings and hand out arrays made with new[], which the
 * caller deletes. str2argv builds each word through strdup with an explicit length.
 */
#include "ManCommon.h"

#include <cstring>
#include <memory>
#include <vector>

char* common::strdup(const char* s, int len) {
  if (s == nullptr || len == 0) return nullptr;
  // With a length, the text is read no further than that length.
  const size_t available = len < 0 ? std::strlen(s) : strnlen(s, static_cast<size_t>(len));
  if (len < 0) len = static_cast<int>(available);
  char* copy = new char[len + 1]();
  // When the length is longer than the text, only the text is copied and the rest stays zero:
  // strdup("ab", 5) gives six characters, "ab" followed by four zeros.
  std::memcpy(copy, s, available < static_cast<size_t>(len) ? available : len);
  return copy;
}

char* common::strdup(const CharString& s) {
  return strdup(s.c_str(), static_cast<int>(s.len()));
}

void common::trim(CharString& s) {
  s.replace("\r", "");
  s.replace("\n", "");
  s.trim(false);
}

void common::trim(char* s) {
  if (s == nullptr) return;
  CharString text(s);
  trim(text);
  std::memcpy(s, text.c_str(), text.len() + 1);
}

char** common::str2argv(const char* string, int& argc) {
  argc = 0;
  if (string == nullptr || *string == '\0') return nullptr;
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // The words are held by unique_ptr until argv exists, so a failed allocation frees the words
  // already made. Text made only of blanks returns an empty, non-null array with argc 0.
  std::vector<std::unique_ptr<char[]>> words;
  for (const char* c = string; *c != '\0';) {
    if (isBlank(*c)) {
      ++c;
      continue;
    }
    const char* start = c;
    while (*c != '\0' && !isBlank(*c)) ++c;
    words.emplace_back(strdup(start, static_cast<int>(c - start)));
  }
  char** argv = new char*[words.size()];
  for (size_t i = 0; i < words.size(); ++i) argv[i] = words[i].release();
  argc = static_cast<int>(words.size());
  return argv;
}
