/*
 * Each call reads both clocks, stores the reading and compares it with the previous one.
 */
#include "ManWallClockSteps.h"

#include "ManClock.h"

int64_t ManWallClockSteps::back() {
  const Reading now{timeLongLong(), steadyTimeMs()};
  const std::optional<Reading> last = m_Last;
  m_Last = now;
  if (!last) return 0;
  // If steady advanced 5000 and wall 2000, the lag is 3000 and is reported; a wall clock that ran
  // ahead gives a negative lag, which returns 0.
  const int64_t lag = (now.steadyMs - last->steadyMs) - (now.wallMs - last->wallMs);
  return lag >= LEAST_STEP_MS ? lag : 0;
}
