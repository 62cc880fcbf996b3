#ifndef COMMON_MANSTATCALC_H
#define COMMON_MANSTATCALC_H

#include <cstdint>

// How a statistics value is fed and reduced by its calc mode; shared by the
// single values and the rows of the statistics blocks.
namespace ManStatCalc {

// Applies the feeding rule of `calcAs` to the accumulator (and the count).
void feed(int calcAs, double value, double& accumulator, int32_t& entries);
// The figure of a period of `elapsed` ms; `figure` is the previous one.
double reduce(int calcAs, double accumulator, int32_t entries, int64_t elapsed, double figure);
// True when `period` × `unit` ms have passed since `updated`.
bool due(int64_t now, int64_t updated, int64_t period, int64_t unit);

}  // namespace ManStatCalc

#endif
