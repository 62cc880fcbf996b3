#ifndef ZAVO_CLIENT_SIMPROPERTY_H
#define ZAVO_CLIENT_SIMPROPERTY_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "SimGenerator.h"
#include "SimValue.h"

class kivData;

// One property of a simulated device: typed tags, each moved by its
// generator once per period. Every data set it gives carries, besides its
// tags, the instant of its last step under STAMP_TAG (Long, milliseconds
// since the epoch), from which the access methods fill a tag's device time.
class SimProperty {
 public:
  static constexpr const char* STAMP_TAG = "acqStamp";
  static constexpr int64_t kMaxPeriodMs = 86400000;

  // First step one period after `startMs`; the period is 1 ... kMaxPeriodMs.
  SimProperty(int64_t periodMs, int64_t startMs);
  // First step `firstStepMs` (1 ... the period) after `startMs`, so that the properties of a
  // large installation need not all step at the same instant.
  SimProperty(int64_t periodMs, int64_t startMs, int64_t firstStepMs);

  // Adds the tag, or replaces the one of that name; a list generator's items
  // are of the value's type.
  void addTag(const std::string& name, SimValue value, std::unique_ptr<SimGenerator> generator);

  // One step when a period is due by `nowMs`; false when none is.
  bool stepIfDue(int64_t nowMs);
  // The next step a period after `nowMs` (skips the periods missed).
  void restartAfter(int64_t nowMs) { m_NextDueMs = nowMs + m_PeriodMs; }
  int64_t nextDueMs() const { return m_NextDueMs; }
  // A new data set of every tag and the stamp; the caller owns it.
  kivData* data() const;
  // Inserts every tag and the stamp into `data`.
  void fill(kivData& data) const;
  // Makes `data` what `fill` makes of an empty one: the entries of a data set this property
  // filled before take the new values in place, without allocating; any other is emptied first.
  void refill(kivData& data) const;
  // Stores every entry of `request` into the tag of its name; an unknown
  // tag or another type refuses the whole set with the reason. Entries
  // named `ignored` are left out.
  std::string set(const kivData& request, const char* ignored);
  // Counts every change of a tag's value.
  uint64_t version() const { return m_Version; }
  int64_t periodMs() const { return m_PeriodMs; }

 private:
  struct Tag {
    std::string name;
    SimValue value;
    std::unique_ptr<SimGenerator> generator;
  };

  Tag* find(const std::string& name);

  int64_t m_PeriodMs;
  int64_t m_NextDueMs;
  int64_t m_StampMs;
  uint64_t m_Version = 0;
  std::vector<Tag> m_Tags;
};

#endif
