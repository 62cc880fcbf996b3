#include "ArchivedValues.hxx"

#include <gtest/gtest.h>

#include <vector>

#include "IntegerVar.hxx"

namespace {

ArchivedValue at(int64_t ms, int32_t value) {
  return ArchivedValue{TimeVar::fromMilliSeconds(ms), std::make_shared<IntegerVar>(value)};
}

// The values in archive order, as "<ms>:<value>".
std::vector<std::string> listed(const ArchivedValues& archive) {
  std::vector<std::string> entries;
  for (const ArchivedValue& entry : archive) {
    entries.push_back(std::to_string(entry.time.toMilliSeconds()) + ":" + entry.value->formatValue().c_str());
  }
  return entries;
}

TEST(ArchivedValues, KeepsTimeOrderWithLaterArrivalsOfTheSameTimeAfter) {
  ArchivedValues archive;
  for (const ArchivedValue& value : {at(50, 1), at(30, 2), at(50, 3), at(10, 4), at(30, 5), at(60, 6)}) {
    archive.insert(value, 100);
  }
  EXPECT_EQ(listed(archive), (std::vector<std::string>{"10:4", "30:2", "30:5", "50:1", "50:3", "60:6"}));
  EXPECT_EQ(archive.front().time.toMilliSeconds(), 10);
}

// Many more values than the limit: each insert drops the oldest and lets its value go at
// once, also while its room is not yet reused.
TEST(ArchivedValues, BeyondTheLimitTheOldestGoAndAreReleased) {
  constexpr size_t limit = 4;
  ArchivedValues archive;
  std::vector<std::shared_ptr<const Variable>> inserted;
  for (int32_t i = 0; i < 40; ++i) {
    ArchivedValue value = at(i * 10, i);
    inserted.push_back(value.value);
    archive.insert(value, limit);
    std::vector<std::string> expected;
    for (int32_t kept = std::max(0, i - static_cast<int32_t>(limit) + 1); kept <= i; ++kept) {
      expected.push_back(std::to_string(kept * 10) + ":" + std::to_string(kept));
    }
    ASSERT_EQ(listed(archive), expected) << "after " << i;
    ASSERT_EQ(archive.size(), expected.size());
    if (i >= static_cast<int32_t>(limit)) {
      ASSERT_EQ(inserted[i - limit].use_count(), 1) << "after " << i;
    }
  }
}

TEST(ArchivedValues, AnOlderValueThanAllKeptGoesAtOnceWhenFull) {
  ArchivedValues archive;
  for (int32_t i = 1; i <= 3; ++i) archive.insert(at(i * 10, i), 3);
  archive.insert(at(5, 9), 3);
  EXPECT_EQ(listed(archive), (std::vector<std::string>{"10:1", "20:2", "30:3"}));
}

// Kept values (a store file's history) are read in time order among the others, before one of
// their time, and neither the limit nor a drop takes them.
TEST(ArchivedValues, KeptValuesStayAndReadInTimeOrderAmongThoseTheLimitDrops) {
  ArchivedValues archive;
  archive.keep(at(40, 7));
  archive.keep(at(20, 8));
  archive.keep(at(40, 9));
  for (const ArchivedValue& value : {at(10, 1), at(40, 2), at(30, 3), at(50, 4)}) archive.insert(value, 2);
  EXPECT_EQ(listed(archive), (std::vector<std::string>{"20:8", "40:7", "40:9", "40:2", "50:4"}));
  EXPECT_EQ(archive.front().time.toMilliSeconds(), 20);
  EXPECT_EQ(archive.size(), 5u);
  EXPECT_EQ(archive.bounded(), 2u);
  for (int drop = 0; drop < 3; ++drop) archive.dropOldest();
  EXPECT_EQ(listed(archive), (std::vector<std::string>{"20:8", "40:7", "40:9"}));
  EXPECT_EQ(archive.bounded(), 0u);
  archive.insert(at(5, 5), 1);
  EXPECT_EQ(listed(archive), (std::vector<std::string>{"5:5", "20:8", "40:7", "40:9"}));
}

}  // namespace
