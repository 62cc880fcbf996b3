/*
 * Builds error objects and gives an error's text; the two-argument constructor sets priority 1 and
 * type 0 and leaves the second and third notes empty.
 */
#include "ErrClass.hxx"

#include <cinttypes>
#include <cstdio>

ErrClass::ErrClass(int32_t priority, int32_t type, int32_t code, const CharString& note1,
                   const CharString& note2, const CharString& note3)
    : priority_(priority), type_(type), code_(code), note1_(note1), note2_(note2), note3_(note3) {}

ErrClass::ErrClass(int32_t code, const CharString& text) : ErrClass(1, 0, code, text) {}

CharString ErrClass::getErrorText(int32_t code) const {
  if (code != code_) {
    char buffer[32];
    snprintf(buffer, sizeof buffer, "error %" PRId32, code);
    return CharString(buffer);
  }
  CharString text;
  // Empty notes are skipped, so the notes "a", "" and "c" give "a, c".
  for (const CharString* note : {&note1_, &note2_, &note3_}) {
    if (note->isEmpty()) continue;
    if (!text.isEmpty()) text += ", ";
    text += *note;
  }
  return text;
}
