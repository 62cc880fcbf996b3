/*
 * Implements the calc modes: feed folds each new value into an accumulator, and for averages also
 * into an entry count. reduce turns the accumulator and count into the figure of a finished
 * period. due decides when that period has passed. Callers feed values, then reduce once due is
 * true, and reset the accumulator and count themselves.
 */
#include "ManStatCalc.h"

#include "ManStat.h"

namespace ManStatCalc {

void feed(int calcAs, double value, double& accumulator, int32_t& entries) {
  switch (calcAs) {
    case CALC_AVERAGE:
      accumulator += value;
      ++entries;
      break;
    case CALC_LAST:
      accumulator = value;
      break;
    case CALC_MAX:
      if (value > accumulator) accumulator = value;
      break;
    // Every mode not listed here accumulates as a plain sum; this is how CALC_SUM and CALC_RATE
    // collect their values.
    default:
      accumulator += value;
      break;
  }
}

double reduce(int calcAs, double accumulator, int32_t entries, int64_t elapsed, double figure) {
  switch (calcAs) {
    case CALC_AVERAGE:
      // With no entries, the accumulator is returned as it stands.
      return entries >= 1 ? accumulator / entries : accumulator;
    case CALC_RATE:
      // Scales to a per-second rate: 50 accumulated over 2000 ms gives 50 × 1000 / 2000 = 25. A
      // non-positive elapsed returns the raw sum.
      return elapsed > 0 ? accumulator * 1000.0 / static_cast<double>(elapsed) : accumulator;
    case CALC_SUM:
    case CALC_LAST:
    case CALC_MAX:
      return accumulator;
    default:
      // An unknown mode keeps the previous figure.
      return figure;
  }
}

bool due(int64_t now, int64_t updated, int64_t period, int64_t unit) {
  // A period beyond the range of milliseconds is never due (always, when negative).
  int64_t periodMs = 0;
  if (__builtin_mul_overflow(period, unit, &periodMs)) return period < 0;
  // With period 5 and unit 1000, this is due once 5000 ms have passed since updated.
  return now - updated >= periodMs;
}

}  // namespace ManStatCalc
