/*
 * Tests qelTag's conversion between its DPE_VARS holder and kivData entries in both directions,
 * and the exceptions thrown when no converter exists or a value does not convert.
 */
#include "qelTag.h"

#include <gtest/gtest.h>

#include "Qel2Dpe.h"

namespace {

constexpr int DPE_INT = 3;
constexpr int DPE_TEXT = 16;
constexpr int KIV_INT = 1002;
constexpr int KIV_STRING = 1007;

TEST(QelTag, ValuesPassBothWaysAndAnAbsentTagEmptiesTheHolder) {
  qelTag tag(KIV_INT);
  tag.value()->alloc(DPE_INT, 1);
  tag.value()->pInt[0] = 42;
  ASSERT_TRUE(tag.hasPvssData());
  kivData out;
  tag.pvss2kiv("v", &out);
  EXPECT_EQ(out.extractInt("v"), 42);

  kivData in;
  in.insert("v", int32_t{-7});
  tag.kiv2pvss("v", in);
  EXPECT_EQ(tag.value()->pInt[0], -7);

  const DPE_VARS* holder = tag.value();
  // A name absent from `in` empties the holder instead of leaving the old value, and the holder
  // object itself stays the same.
  tag.kiv2pvss("other", in);
  EXPECT_FALSE(tag.hasPvssData());
  EXPECT_EQ(tag.value(), holder);
  kivData none;
  tag.pvss2kiv("v", &none);
  EXPECT_FALSE(none.contains("v"));
}

TEST(QelTag, MissingConversionsAndBadDataThrow) {
  qelTag text(KIV_INT);
  text.value()->alloc(DPE_TEXT, 1);
  // The converter table is indexed from 0 by DPE type and by kiv type less 1001, here [15][1], and
  // has no entry for text to int.
  ASSERT_EQ(set_qeldpe[DPE_TEXT - 1][KIV_INT - 1001], nullptr);
  kivData out;
  EXPECT_THROW(text.pvss2kiv("v", &out), qelFuncEx);

  qelTag number(KIV_INT);
  number.value()->alloc(DPE_INT, 1);
  kivData in;
  in.insert("v", "not a number");
  // A string under an int tag fails as data; once the tag's type says string, the conversion
  // lookup itself fails instead.
  EXPECT_THROW(number.kiv2pvss("v", in), qelDataEx);
  *number.type() = KIV_STRING;
  EXPECT_THROW(number.kiv2pvss("v", in), qelFuncEx);
}

}  // namespace
