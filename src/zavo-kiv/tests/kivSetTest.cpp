/*
 * Tests kivSet, an ordered collection of distinct pointers whose capacity grows in fixed steps. A
 * small access struct reads the maxElements and gran fields so the tests can check capacity and
 * granularity after each operation. Slots supplies distinct addresses. The cases cover granularity
 * chosen by the constructor, linear growth, ignored duplicates, remove, trim and clear.
 */
#include "kivSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Reads maxElements and gran of kivSet directly.
struct kivSetTestAccess {
  static int capacity(const kivSet& set) { return set.maxElements; }
  static int granularity(const kivSet& set) { return set.gran; }
};

namespace {

int capacity(const kivSet& set) {
  return kivSetTestAccess::capacity(set);
}
int granularity(const kivSet& set) {
  return kivSetTestAccess::granularity(set);
}

// Elements in index order, for comparing whole contents at once.
std::vector<void*> contents(const kivSet& set) {
  std::vector<void*> out;
  for (int i = 0; i < set.size(); ++i) out.push_back(set.elementAt(i));
  return out;
}

// The 128 ints give distinct stable addresses. fill adds the first n of them, so calling it again
// re-adds addresses already held.
struct Slots {
  int values[128];
  void* at(int i) { return &values[i]; }
  void fill(kivSet& set, int n) {
    for (int i = 0; i < n; ++i) set.add(at(i));
  }
};

// Unlabelled sets raise any size below 32 to 32. Labelled sets keep their size but raise 0 or less
// to 1. Capacity always starts equal to granularity.
TEST(kivSet, GranularityFromConstructor) {
  struct Case {
    const char* name;
    int expected;
    std::unique_ptr<kivSet> set;
  };
  const Case cases[] = {
      {"default", 32, std::make_unique<kivSet>()},
      {"small size raised to the default", 32, std::make_unique<kivSet>(10)},
      {"size 31 raised", 32, std::make_unique<kivSet>(31)},
      {"size 32 kept", 32, std::make_unique<kivSet>(32)},
      {"large size kept", 40, std::make_unique<kivSet>(40)},
      {"zero size raised", 32, std::make_unique<kivSet>(0)},
      {"negative size raised", 32, std::make_unique<kivSet>(-5)},
      {"labelled keeps a small size", 10, std::make_unique<kivSet>(10, "label")},
      {"labelled zero size raised to one", 1, std::make_unique<kivSet>(0, "label")},
      {"labelled negative size raised to one", 1, std::make_unique<kivSet>(-3, "label")},
      {"null label", 7, std::make_unique<kivSet>(7, nullptr)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(granularity(*c.set), c.expected);
    EXPECT_EQ(capacity(*c.set), c.expected);
    EXPECT_TRUE(c.set->isEmpty());
  }
}

// With granularity 1, each add grows capacity by one, so five adds give capacity 5.
TEST(kivSet, SmallestGranularityStillGrows) {
  Slots slots;
  for (int n : {0, -1, 1}) {
    kivSet set(n, "tiny");
    slots.fill(set, 5);
    EXPECT_EQ(set.size(), 5);
    EXPECT_EQ(capacity(set), 5);
  }
}

// Duplicates are dropped, including a second nullptr, and first-insertion order is kept.
TEST(kivSet, AddKeepsOrderAndIgnoresPointersAlreadyHeld) {
  Slots slots;
  kivSet set;
  set.add(slots.at(0));
  set.add(slots.at(1));
  set.add(slots.at(0));
  set.add(nullptr);
  set.add(nullptr);
  EXPECT_EQ(contents(set), (std::vector<void*>{slots.at(0), slots.at(1), nullptr}));
  EXPECT_TRUE(set.contains(slots.at(1)));
  EXPECT_FALSE(set.contains(slots.at(2)));
}

TEST(kivSet, GrowsLinearlyByGranularity) {
  Slots slots;
  kivSet set;
  slots.fill(set, 32);
  EXPECT_EQ(capacity(set), 32);
  set.add(slots.at(32));
  EXPECT_EQ(capacity(set), 64);
  // Slots 0 to 32 are already held, so this adds 32 new ones for 65 in all. The 65th needs a third
  // step of 32, giving capacity 96.
  slots.fill(set, 65);
  EXPECT_EQ(capacity(set), 96);
  EXPECT_EQ(set.size(), 65);
  for (int i = 0; i < 65; ++i) EXPECT_EQ(set.elementAt(i), slots.at(i));
}

// Later elements shift down to fill the gap. Removing an absent pointer changes nothing.
TEST(kivSet, RemoveClosesTheGapAndKeepsCapacity) {
  Slots slots;
  kivSet set;
  slots.fill(set, 3);
  set.remove(slots.at(1));
  EXPECT_EQ(contents(set), (std::vector<void*>{slots.at(0), slots.at(2)}));
  EXPECT_EQ(capacity(set), 32);
  set.remove(slots.at(5));
  EXPECT_EQ(set.size(), 2);
  set.remove(slots.at(2));
  set.remove(slots.at(0));
  EXPECT_TRUE(set.isEmpty());
}

// trim shrinks to the size but not below granularity: 5 elements keep 32, while 70 drop from 96 to
// 70. The next add then grows by 32 to 102.
TEST(kivSet, TrimShrinksToSizeButNotBelowGranularity) {
  Slots slots;
  kivSet small;
  slots.fill(small, 5);
  small.trim();
  EXPECT_EQ(capacity(small), 32);
  EXPECT_EQ(small.size(), 5);

  kivSet large;
  slots.fill(large, 70);
  EXPECT_EQ(capacity(large), 96);
  large.trim();
  EXPECT_EQ(capacity(large), 70);
  for (int i = 0; i < 70; ++i) EXPECT_EQ(large.elementAt(i), slots.at(i));
  large.add(slots.at(70));
  EXPECT_EQ(capacity(large), 102);
}

// clear resets capacity to the granularity, and the set works normally afterwards.
TEST(kivSet, ClearEmptiesAndResetsCapacity) {
  Slots slots;
  kivSet set;
  slots.fill(set, 70);
  set.clear();
  EXPECT_TRUE(set.isEmpty());
  EXPECT_EQ(capacity(set), 32);
  EXPECT_FALSE(set.contains(slots.at(0)));
  set.add(slots.at(3));
  EXPECT_EQ(contents(set), std::vector<void*>{slots.at(3)});
}

}  // namespace
