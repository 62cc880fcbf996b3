// Stand-in for the platform's error object: priority, type, error code and three
// notes (texts). The meaning of the priority, type and code numbers is the
// platform's; the stand-in only carries them.
//
// Simplification: the platform looks its error texts up in a catalogue by code; the
// stand-in has none, so an error's text is its own notes.
#pragma once

#include <cstdint>

#include "CharString.hxx"

class ErrClass {
 public:
  ErrClass(int32_t priority, int32_t type, int32_t code, const CharString& note1 = CharString(),
           const CharString& note2 = CharString(), const CharString& note3 = CharString());
  // The form answer groups carry: a code and its text (priority 1, type 0).
  ErrClass(int32_t code, const CharString& text);

  int32_t getPriority() const { return priority_; }
  int32_t getErrorType() const { return type_; }
  int32_t getErrorId() const { return code_; }
  const CharString& getNote1() const { return note1_; }
  const CharString& getNote2() const { return note2_; }
  const CharString& getNote3() const { return note3_; }

  // The text for `code`: for the error's own code its non-empty notes joined by
  // ", "; for any other code "error " and the code.
  CharString getErrorText(int32_t code) const;

 private:
  int32_t priority_;
  int32_t type_;
  int32_t code_;
  CharString note1_;
  CharString note2_;
  CharString note3_;
};
