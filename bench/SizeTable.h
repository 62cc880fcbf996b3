#ifndef ZAVO_BENCH_SIZETABLE_H
#define ZAVO_BENCH_SIZETABLE_H

#include <array>
#include <cstddef>
#include <cstdio>

// The scale benchmarks' summary lines: a cost per item at each size, and its growth between
// two sizes against the goal of at most twice.

// Prints "<what>, processor ns per <item>:" and " <size>: <cost>" for each size, "not run"
// where `costAt(size)` is 0; returns the costs in the order of the sizes.
template <size_t N, class CostAt>
std::array<double, N> printCostPerSize(const char* what, const char* item, const int (&sizes)[N],
                                       CostAt costAt) {
  std::array<double, N> costs{};
  std::printf("%s, processor ns per %s:", what, item);
  for (size_t s = 0; s < N; ++s) {
    costs[s] = costAt(sizes[s]);
    if (costs[s] > 0) {
      std::printf(" %d: %.1f", sizes[s], costs[s]);
    } else {
      std::printf(" %d: not run", sizes[s]);
    }
  }
  return costs;
}

// Prints "<larger size> / <smaller size>: <ratio>, goal at most 2: met" (or "not met"), or
// "goal not measured" where either cost is 0.
template <size_t N>
void printGrowthGoal(const int (&sizes)[N], const std::array<double, N>& costs, size_t smaller,
                     size_t larger) {
  if (costs[smaller] > 0 && costs[larger] > 0) {
    std::printf("%d / %d: %.2f, goal at most 2: %s", sizes[larger], sizes[smaller],
                costs[larger] / costs[smaller], costs[larger] <= 2 * costs[smaller] ? "met" : "not met");
  } else {
    std::printf("goal not measured");
  }
}

// The end of a scale benchmark's line: " (<first beyond> / <smallest>: r, no goal; <largest> /
// <first beyond>: r, goal at most 2: met)". Below the first size beyond the caches the records an
// item touches fit in a core's caches and what grows is the memory hierarchy's cost; from there on,
// what grows is the code's.
template <size_t N>
void printBeyondCachesGoal(const int (&sizes)[N], const std::array<double, N>& costs, size_t beyondCaches) {
  if (costs[0] > 0 && costs[beyondCaches] > 0) {
    std::printf(" (%d / %d: %.2f, no goal; ", sizes[beyondCaches], sizes[0], costs[beyondCaches] / costs[0]);
  } else {
    std::printf(" (");
  }
  printGrowthGoal(sizes, costs, beyondCaches, N - 1);
  std::printf(")\n");
}

// The end of a scale benchmark's line whose goal bounds the cost at the largest size by what its
// work costs within the caches and the reads from memory that its records take there:
// " (<middle> / <smallest>: r, no goal; <largest> / <middle>: r, no goal; <largest> / (2 x
// <smallest> + <reads> reads of <t> ns): r, goal at most 1: met)". At the smallest size an item's
// records stay in a core's caches: that cost is the code's own work, twice for the larger
// indexes' look-ups. At the largest no cache keeps them, and each line of them the item reaches
// can cost one read from memory that waits for the one before (`readNanos`, measured in the same
// run), at most `reads` per item. Between the sizes the growth measures the machine's caches as
// much as the code (on one machine the middle size's records stayed in the last level, on another
// not), and is printed without a goal; a cost that grew with the number of items would pass the
// bound at the largest size by far.
template <size_t N>
void printReadsGoal(const int (&sizes)[N], const std::array<double, N>& costs, double readNanos,
                    double reads) {
  std::printf(" (");
  for (size_t s = 1; s < N; ++s) {
    if (costs[s - 1] > 0 && costs[s] > 0)
      std::printf("%d / %d: %.2f, no goal; ", sizes[s], sizes[s - 1], costs[s] / costs[s - 1]);
  }
  if (costs[0] > 0 && costs[N - 1] > 0 && readNanos > 0) {
    const double bound = 2 * costs[0] + reads * readNanos;
    std::printf("%d / (2 x %d + %g reads of %.1f ns): %.2f, goal at most 1: %s)\n", sizes[N - 1], sizes[0],
                reads, readNanos, costs[N - 1] / bound, costs[N - 1] <= bound ? "met" : "not met");
  } else {
    std::printf("goal not measured)\n");
  }
}

#endif
