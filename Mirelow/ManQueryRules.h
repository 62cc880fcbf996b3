// The arithmetic between queries: how many DPEs the next query asks for, and how
// long the archive pauses so that querying keeps within its CPU share.
#pragma once

#include <cstdint>

namespace ManQueryRules {

// Values one query should bring.
constexpr int64_t VALUES_PER_QUERY = 100000;

// The DPEs per query after an answer of `values` values for `dpeCount` DPEs: halfway
// from `perQuery` to the count that would bring VALUES_PER_QUERY values (fewer when
// the answer was large), at most `maxDpeNumber`. Unchanged without values.
int32_t adaptPerQuery(int32_t perQuery, int64_t values, int32_t dpeCount, int32_t maxDpeNumber);

// The pause after a query that took `spentMs` (query and transformation): the time
// counts at least 50 ms and at most `sqlTimeoutMs` when that is above 0; a share of
// 0 or less counts as 1 (no pause). Rounded half away from zero.
int64_t pauseMs(int64_t spentMs, int64_t sqlTimeoutMs, double maxCpuUsage);

}  // namespace ManQueryRules
