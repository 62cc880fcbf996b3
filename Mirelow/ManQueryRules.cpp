/*
 * Adapts the number of DPEs per query from the size of the last answer, and computes the pause
 * that holds querying to a CPU share.
 */
#include "ManQueryRules.h"

#include <algorithm>
#include <cmath>

namespace ManQueryRules {

namespace {

constexpr int64_t MIN_QUERY_MS = 50;
// Above this share of VALUES_PER_QUERY an answer counts as larger than it was.
constexpr double LARGE_SHARE = 0.5;

}  // namespace

int32_t adaptPerQuery(int32_t perQuery, int64_t values, int32_t dpeCount, int32_t maxDpeNumber) {
  // Without values or DPEs the count stays unchanged.
  if (values <= 0 || dpeCount <= 0) return perQuery;
  double perDpe = static_cast<double>(values) / dpeCount;
  const double share = static_cast<double>(values) / VALUES_PER_QUERY;
  // For example, values equal to VALUES_PER_QUERY over 100 DPEs give a share of 1 and double
  // `perDpe`, so `fitting` is 50. With a `perQuery` of 100 the result is then 75, halfway between
  // the two.
  if (share > LARGE_SHARE) perDpe = share / LARGE_SHARE * perDpe;
  const int64_t fitting = std::min<int64_t>(std::llround(VALUES_PER_QUERY / perDpe), maxDpeNumber);
  return static_cast<int32_t>((int64_t{perQuery} + fitting) / 2);
}

int64_t pauseMs(int64_t spentMs, int64_t sqlTimeoutMs, double maxCpuUsage) {
  if (spentMs < MIN_QUERY_MS) {
    spentMs = MIN_QUERY_MS;
  } else if (sqlTimeoutMs > 0 && spentMs > sqlTimeoutMs) {
    spentMs = sqlTimeoutMs;
  }
  const double share = maxCpuUsage > 0 ? maxCpuUsage : 1.0;
  // For example, 200 ms at a `maxCpuUsage` of 0.25 gives 200/0.25 − 200 = 600 ms, so 200 of every
  // 800 ms are spent querying. Below 50 ms the time counts as 50, and a `maxCpuUsage` of 0 or less
  // gives no pause.
  return std::llround(static_cast<double>(spentMs) / share - static_cast<double>(spentMs));
}

}  // namespace ManQueryRules
