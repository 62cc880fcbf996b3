// Stand-in for the platform's error handler: each error is printed as one line on
// standard error and kept in a record that tests read (and reset). Thread-safe.
#pragma once

#include <cstdint>
#include <vector>

#include "ErrClass.hxx"

class ErrHdl {
 public:
  static void error(int32_t priority, int32_t type, int32_t code, const CharString& note1 = CharString(),
                    const CharString& note2 = CharString(), const CharString& note3 = CharString());
  static void error(const ErrClass& error);

  // Every error reported since the start or the last reset, oldest first.
  static std::vector<ErrClass> records();
  static void reset();
};
