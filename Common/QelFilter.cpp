/*
 * Wildcard filtering of middleware addresses. set stores the text, turns the whole text into the
 * address pattern, and turns its three '$'-separated parts into the device, property and tag
 * patterns; the static set builds each piece list. The apply functions match one text against one
 * list. A Patterns object is never changed after it is built: set builds a new one outside the
 * lock and swaps the shared_ptr under m_Swap. Each apply takes a snapshot through current(), which
 * stays alive while it is in use.
 */
#include "QelFilter.h"

#include <cstring>
#include <string>

#include "CharStringToken.h"
#include "ManCommon.h"

// One filter as set: the text and its four piece lists.
struct qelFilt::Patterns {
  std::unique_ptr<char[]> m_Filter;
  pvector<char*> m_Dev;
  pvector<char*> m_Prop;
  pvector<char*> m_Tag;
  pvector<char*> m_Address;
};

namespace {

// An owned copy of a piece; null for the empty piece.
void addPiece(pvector<char*>& pieces, const std::string& piece) {
  // Null marks an empty piece, which apply skips, so it matches anything.
  std::unique_ptr<char[]> copy(piece.empty() ? nullptr : common::strdup(piece.c_str()));
  pieces.add(copy.get());
  copy.release();
}

}  // namespace

// Starts with empty lists, for which apply finds no piece to fail on and returns true.
qelFilt::qelFilt() : m_Patterns(std::make_shared<const Patterns>()) {}

qelFilt::~qelFilt() = default;

void qelFilt::set(const char* filter) {
  auto patterns = std::make_shared<Patterns>();
  if (filter != nullptr) {
    patterns->m_Filter.reset(common::strdup(filter));
    set(patterns->m_Address, filter);
    CharStringToken parts(filter);
    parts.strtok("$");
    set(patterns->m_Dev, parts.token(0));
    set(patterns->m_Prop, parts.token(1));
    set(patterns->m_Tag, parts.token(2));
  }
  // Only the swap is locked; parsing happens beforehand, so readers never wait for it.
  std::lock_guard<std::mutex> guard(m_Swap);
  m_Patterns = std::move(patterns);
}

const char* qelFilt::get() const {
  return current()->m_Filter.get();
}

// Splits at each '*': "a*b*" gives "a", "b" and a null piece, while "dev*$*tag" gives "dev" and
// "tag" because a lone "$" piece is dropped.
void qelFilt::set(pvector<char*>& pieces, const char* pattern) {
  pieces.rm();
  if (pattern == nullptr) return;
  std::string piece;
  for (const char* c = pattern; *c != '\0'; ++c) {
    if (*c != '*') {
      piece += *c;
      continue;
    }
    if (piece != "$") addPiece(pieces, piece);
    piece.clear();
  }
  // The text after the last '*' always adds a piece, which is null when the pattern ends in '*'.
  addPiece(pieces, piece);
}

bool qelFilt::apply(const pvector<char*>& pieces, const char* text) {
  if (text == nullptr) return true;
  // A pattern with no '*' must equal the whole text: "abc" does not match "abcd".
  if (pieces.len() == 1) return pieces[0] == nullptr || std::strcmp(pieces[0], text) == 0;
  const char* position = text;
  for (const char* piece : pieces) {
    if (piece == nullptr) continue;
    // The search starts after the previous match, so order matters: pieces "a" and "b" do not
    // match "ba".
    const char* found = std::strstr(position, piece);
    if (found == nullptr) return false;
    position = found + std::strlen(piece);
  }
  return true;
}

bool qelFilt::devApply(const char* text) const {
  return apply(current()->m_Dev, text);
}

bool qelFilt::propApply(const char* text) const {
  return apply(current()->m_Prop, text);
}

bool qelFilt::tagApply(const char* text) const {
  return apply(current()->m_Tag, text);
}

bool qelFilt::refApply(const char* text) const {
  return apply(current()->m_Address, text);
}

// Copying the shared_ptr under the lock keeps a concurrent set from freeing the Patterns this
// caller is about to use.
std::shared_ptr<const qelFilt::Patterns> qelFilt::current() const {
  std::lock_guard<std::mutex> guard(m_Swap);
  return m_Patterns;
}
