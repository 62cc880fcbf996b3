// The library header's records: construction, the mapping's tests and what they own.

#include <gtest/gtest.h>

#include <string>

#include "SimFixture.h"

namespace {

// Both a real name and null go through the same checks: a real name is copied into the tag, so the
// pointer differs but the text matches, while null stays null; the remaining fields must start the
// same either way.
TEST(QelRecords, TagStartsValidWithoutValueOrTime) {
  for (const char* name : {"current", static_cast<const char*>(nullptr)}) {
    qelTag tag(name);
    if (name == nullptr) {
      EXPECT_EQ(nullptr, tag.name);
    } else {
      EXPECT_NE(name, tag.name);
      EXPECT_STREQ(name, tag.name);
    }
    EXPECT_EQ(1000, tag.data.type);
    EXPECT_EQ(nullptr, tag.data.pVoid);
    EXPECT_EQ(0, tag.data.size);
    EXPECT_FALSE(tag.data.lock);
    EXPECT_TRUE(tag.valid);
    EXPECT_FALSE(tag.periph_time);
    EXPECT_EQ(0, tag.sec);
    EXPECT_EQ(0, tag.milli);
  }
}

TEST(QelRecords, MappingStartsUnreportedAndOwnsWhatItHolds) {
  pmapper<imapHw2Kiv*> maps;
  auto* map = new imapHw2Kiv(&maps, nullptr, "PS1$Acquisition$current");
  EXPECT_EQ(&maps, map->hwMaps());
  EXPECT_EQ(nullptr, map->dpInfo());
  EXPECT_STREQ("PS1$Acquisition$current", map->hwAddr());
  EXPECT_EQ(nullptr, map->hwTag());
  EXPECT_EQ(0, map->hwArrSize());
  // The validity reads -1 until it is set; the one-argument overload then stores the value, and
  // the getter returns it.
  EXPECT_EQ(-1, map->dpValid());
  EXPECT_EQ(nullptr, map->m_apmData);
  map->dpValid(1);
  EXPECT_EQ(1, map->dpValid());

  // Freed with the record (LeakSanitizer).
  map->m_hwTagRef = common::strdup("current:1");
  map->m_hwTagQRef.add(common::strdup("1"));
  map->m_Tcms.add(qellib_tcmCreate(0, "arg"));
  map->m_apmData = new char[16];
  // The mapping is added under "current:1" and never deleted here, so `maps` must free it along
  // with everything attached to it above.
  maps.add("current:1", map);
}

struct Direction {
  uint8_t dir;
  bool input;
  bool output;
};

TEST(QelRecords, DirectionTellsInputAndOutput) {
  // Directions 0 and 6 are neither, 1 and 5 are output only, and 2 to 4 are input only; no
  // direction here is both.
  const Direction table[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, false},
                             {4, true, false},  {5, false, true}, {6, false, false}};
  imapHw2Kiv map(nullptr, "dp", "hw");
  for (const Direction& row : table) {
    map.m_hwDir = row.dir;
    // Each row's direction is streamed into the failure message, so a mismatch names its row.
    EXPECT_EQ(row.input, map.isInput()) << int(row.dir);
    EXPECT_EQ(row.output, map.isOutput()) << int(row.dir);
  }
}

TEST(QelRecords, DynamicElementTypesAreThreeToTenAndQualifiersCount) {
  imapHw2Kiv map(nullptr, "dp", "hw");
  // The values 2 and 11 lie just outside the range and 3 and 10 are its ends, so both bounds are
  // checked as inclusive.
  for (int32_t type : {2, 3, 10, 11}) {
    map.m_dpElemType = type;
    EXPECT_EQ(type >= 3 && type <= 10, map.isDynArray()) << type;
  }
  EXPECT_FALSE(map.hasQlfs());
  // An empty qualifier string is enough for hasQlfs to turn true.
  map.m_hwTagQRef.add(common::strdup(""));
  EXPECT_TRUE(map.hasQlfs());
}

TEST(QelRecords, PropertyOwnsItsTagsInByteOrder) {
  TestProp prop("PS1", "Acquisition");
  EXPECT_FALSE(prop.dpeInvalid);
  for (const char* name : {"b", "a", "B"}) prop.kivTags.add(name, new qelTag(name));
  std::string order;
  // The keys come out in byte order: uppercase "B" sorts before "a" and "b", and the insertion
  // order b, a, B is not kept.
  for (const auto& entry : prop.kivTags) order += entry.first;
  EXPECT_EQ("Bab", order);
  // Removing "a" by its key leaves the two other tags.
  prop.kivTags.rm("a");
  EXPECT_EQ(2, prop.kivTags.len());
}

}  // namespace
