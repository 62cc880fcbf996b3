#ifndef ZAVO_CLIENT_SIMSCHEDULE_H
#define ZAVO_CLIENT_SIMSCHEDULE_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

struct SimDevice;
class SimProperty;
struct SimSource;

// When the properties step next: one bucket per instant, taken in the order of the instants and,
// within one, of scheduling. Adding and taking cost a look-up among the instants pending, never
// a sort of the properties; no lock of its own.
class SimSchedule {
 public:
  // A property's next step. A property replaced keeps its place (so the entry stays valid) but
  // not its instant: an entry whose instant is not the property's is stale.
  struct Due {
    int64_t ms;
    SimDevice* device;
    SimProperty* property;
    SimSource* source;
  };

  void add(const Due& due);
  // Moves up to `most` entries due by `nowMs` into `taken`, the earliest first.
  void take(int64_t nowMs, size_t most, std::vector<Due>& taken);
  // Takes over every entry of `other`.
  void merge(SimSchedule&& other);

 private:
  struct Bucket {
    std::vector<Due> entries;
    size_t next = 0;  // the first not taken
  };

  std::map<int64_t, Bucket> m_Buckets;
};

#endif
