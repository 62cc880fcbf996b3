#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "DpeVars.h"
#include "KivVars.h"
#include "ManCommon.h"

namespace {

TEST(KivVars, TypeTable) {
  struct Row {
    int type;
    int size;
    const char* name;
  };
  const Row rows[] = {
      {1000, 0, "unk"},    {1001, 8, "longlong"}, {1002, 4, "int"},  {1003, 2, "short"},
      {1004, 8, "double"}, {1005, 4, "float"},    {1006, 1, "bool"}, {1007, sizeof(void*), "string"},
      {1008, 1, "byte"},   {999, 0, "unk"},       {1009, 0, "unk"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    kiv_vars v;
    v.type = row.type;
    EXPECT_EQ(kiv_vars::sizeof_type(row.type), row.size);
    EXPECT_EQ(v.sizeof_type(), row.size);
    EXPECT_STREQ(v.nameof_type(), row.name);
  }
}

TEST(KivVars, AllocGivesZeroedElementsAndReleaseFreesThem) {
  kiv_vars v;
  EXPECT_EQ(v.type, 1000);
  EXPECT_EQ(v.pVoid, nullptr);
  EXPECT_EQ(v.size, 0);
  EXPECT_FALSE(v.lock);

  v.alloc(1001, 3);
  ASSERT_NE(v.pLong, nullptr);
  EXPECT_EQ(v.size, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v.pLong[i], 0);
  v.alloc(2);
  EXPECT_EQ(v.type, 1001);
  EXPECT_EQ(v.size, 2);
  v.alloc(1002, 0);
  EXPECT_EQ(v.pVoid, nullptr);
  EXPECT_EQ(v.size, 0);

  v.alloc(1007, 2);
  v.pStr[0] = common::strdup("a");
  v.release();
  EXPECT_EQ(v.pVoid, nullptr);
  EXPECT_EQ(v.size, 0);
}

TEST(KivVars, LockedHolderKeepsItsArrayButNotItsStrings) {
  int32_t numbers[2] = {1, 2};
  {
    kiv_vars v(1002, numbers, 2, true);
    v.release();
    EXPECT_EQ(v.pInt, numbers);
    EXPECT_EQ(v.size, 2);
  }
  EXPECT_EQ(numbers[1], 2);

  char* strings[2] = {common::strdup("a"), nullptr};
  { kiv_vars v(1007, strings, 2, true); }
  // The strings went with the holder, the array stayed.
  EXPECT_EQ(strings[0], nullptr);
}

TEST(KivVars, AllocOnABorrowedArrayGivesAnOwnOne) {
  int32_t numbers[1] = {7};
  kiv_vars v(1002, numbers, 1, true);
  v.alloc(1);
  EXPECT_NE(v.pInt, numbers);
  EXPECT_FALSE(v.lock);
  EXPECT_EQ(v.pInt[0], 0);
  EXPECT_EQ(numbers[0], 7);
}

TEST(DpeVars, ElementSizes) {
  struct Row {
    int type;
    int size;
  };
  const Row rows[] = {
      {0, 0},
      {1, 1},
      {2, 1},
      {3, 4},
      {4, 4},
      {5, 4},
      {6, 4},
      {7, 8},
      {8, 8},
      {9, sizeof(time_t)},
      {10, sizeof(time_t)},
      {11, 8},
      {12, 8},
      {13, 8},
      {14, 1},
      {15, 1},
      {16, sizeof(char*)},
      {17, sizeof(char*)},
      {18, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    EXPECT_EQ(dpe_vars::sizeof_type(row.type), row.size);
  }
}

TEST(DpeVars, TextHoldersOwnTheirStrings) {
  dpe_vars v;
  EXPECT_EQ(v.type, 0);
  v.alloc(17, 2);
  v.pText[0] = common::strdup("a");
  v.pText[1] = common::strdup("b");
  v.alloc(8, 1);
  EXPECT_EQ(v.type, 8);
  EXPECT_EQ(v.pFloat[0], 0.0);

  char* texts[1] = {common::strdup("x")};
  { dpe_vars borrowed(16, texts, 1, true); }
  EXPECT_EQ(texts[0], nullptr);
}

}  // namespace
