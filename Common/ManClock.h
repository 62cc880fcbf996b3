#ifndef COMMON_MANCLOCK_H
#define COMMON_MANCLOCK_H

#include <cstdint>

#include "CharString.hxx"

// The toolkit's clock: milliseconds since 1970-01-01 00:00 UTC.
int64_t timeLongLong();

// Milliseconds on a clock that never steps back, for durations: how long
// something lasted or is still due (a token's life, a lock period, a back-off,
// a restart wait). Only differences of two readings mean anything. With the
// system's clock it is the steady clock; with a bound source it counts the
// source's forward steps only, so virtual time drives it and a source set back
// counts as no time passing.
int64_t steadyTimeMs();

// The one seam of the toolkit's clock. Tests bind it to a virtual clock so
// that statistics periods and waits run without sleeping.
class ManClock {
 public:
  using Source = int64_t (*)();
  // Null goes back to the system's wall clock.
  static void bind(Source source);
};

// An instant as local time "YYYY.MM.DD hh:mm:ss.mmm"; the empty text when the
// C library cannot convert it.
CharString timeStampText(int64_t ms);

#endif
