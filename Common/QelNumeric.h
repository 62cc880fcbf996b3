#ifndef COMMON_QELNUMERIC_H
#define COMMON_QELNUMERIC_H

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kivDataEntry.h"

// Numeric conversions of the value holders with defined results for every
// input. Narrowing integer conversions keep the low bits (two's complement).

// The rounding below adds in double precision: an x87 sum kept in extended
// precision rounds 0.49999999999999994 to 0, not to 1 (32-bit x86 builds
// take -mfpmath=sse).
static_assert(FLT_EVAL_METHOD == 0, "the conversion tables compute in the precision of their types");

// The rounding of the conversion tables: half away from zero, by adding one
// half with the value's sign and truncating. NaN, infinities and results
// outside the target give the lowest value of the target, which is what the
// 32-bit platform's truncating conversion ("integer indefinite") gave.
inline int32_t roundToInt32(double v) {
  if (std::isnan(v)) return std::numeric_limits<int32_t>::min();
  const double t = std::trunc(v + std::copysign(0.5, v));
  if (!(t >= -2147483648.0 && t < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(t);
}

inline longlong roundToLongLong(double v) {
  if (std::isnan(v)) return std::numeric_limits<longlong>::min();
  const double t = std::trunc(v + std::copysign(0.5, v));
  if (!(t >= -0x1p63 && t < 0x1p63)) return std::numeric_limits<longlong>::min();
  return static_cast<longlong>(t);
}

// The nearest float; beyond the float range the infinity that IEEE rounding
// gives (from the largest float plus half its last step on, ties to even).
inline float nearestFloat(double v) {
  constexpr double overflow = 0x1p128 - 0x1p103;
  if (v >= overflow) return std::numeric_limits<float>::infinity();
  if (v <= -overflow) return -std::numeric_limits<float>::infinity();
  return static_cast<float>(v);
}

// 1 for any value but 0; NaN gives 0.
inline bool nonZero(double v) {
  return !std::isnan(v) && v != 0.0;
}

// The plain conversion, for the cells whose rule it is.
template <class To>
struct CastTo {
  template <class From>
  To operator()(From value) const {
    return static_cast<To>(value);
  }
};

// A 64-bit product that wraps instead of overflowing.
inline longlong wrappingProduct(longlong a, longlong b) {
  return static_cast<longlong>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

#endif
