#ifndef ZAVO_BENCH_SCALERATIOS_H
#define ZAVO_BENCH_SCALERATIOS_H

// The end of a scale benchmark's line of costs per item: the first size beyond the caches
// against the smallest, without a goal (what grows there is the memory hierarchy's cost), and
// the largest against it, with the goal "at most 2" (what grows there is the code's). A cost of
// 0 was not measured.
#include <cstddef>
#include <cstdio>

template <size_t N>
void printScaleRatios(const int (&sizes)[N], const double (&perItem)[N], size_t beyondCaches) {
  const double smallest = perItem[0];
  const double beyond = perItem[beyondCaches];
  const double last = perItem[N - 1];
  if (smallest > 0 && beyond > 0) {
    std::printf(" (%d / %d: %.2f, no goal; ", sizes[beyondCaches], sizes[0], beyond / smallest);
  } else {
    std::printf(" (");
  }
  if (beyond > 0 && last > 0) {
    std::printf("%d / %d: %.2f, goal at most 2: %s)\n", sizes[N - 1], sizes[beyondCaches], last / beyond,
                last <= 2 * beyond ? "met" : "not met");
  } else {
    std::printf("goal not measured)\n");
  }
}

#endif
