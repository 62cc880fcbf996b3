/*
 * Lifts the soft limit on open files toward the wanted count, never past the hard limit; a refused
 * change leaves the old limit in force.
 */
#include "OpenFileLimit.h"

#include <algorithm>

rlim_t raiseOpenFileLimit(rlim_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur >= wanted) return limit.rlim_cur;
  const rlim_t raised = std::min(limit.rlim_max, wanted);
  rlimit changed = limit;
  changed.rlim_cur = raised;
  return setrlimit(RLIMIT_NOFILE, &changed) == 0 ? raised : limit.rlim_cur;
}
