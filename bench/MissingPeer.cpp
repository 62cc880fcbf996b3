// Built in place of a benchmark whose peer library is not installed: running
// it fails, so that the ratios against the peer are never silently missing.
#include <cstdio>

int main() {
  std::fprintf(stderr, "%s is not installed: this benchmark measures against it\n", ZAVO_BENCH_MISSING_PEER);
  return 1;
}
