/*
 * Checks qelHWObject: the source type chosen for each direction code, and how buffer() sizes,
 * reuses and replaces the data buffer for each mapping. It also checks what clone() carries over
 * and how status bits set and clear their companion bit. BufferTest gives each test two mappings
 * of the same address that differ only in element type. Its object already holds that address, so
 * refusal messages can name it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ManCommon.h"
#include "imapHw2Kiv.h"
#include "qelHWObject.h"

namespace {

TEST(qelHWObject, DirectionGivesSourceType) {
  // Only directions 1 to 5 give something other than 3; every code from 6 to 15 gives 3, as
  // direction 0 does.
  const int expected[16] = {3, 0, 0, 2, 1, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  for (int direction = 0; direction < 16; ++direction) {
    EXPECT_EQ(qelHWObject::getObjSrcType(static_cast<uint8_t>(direction)), expected[direction]) << direction;
  }
}

class BufferTest : public ::testing::Test {
 protected:
  BufferTest() : plain_(nullptr, "dp", "PS1$Acq$current"), dynamic_(nullptr, "dp", "PS1$Acq$points") {
    plain_.m_dpElemType = 2;
    // With element type 7, buffer() hands out a different buffer on each call, as
    // DynamicArrayGetsANewBufferEachTime checks; with type 2 it keeps one.
    dynamic_.m_dpElemType = 7;
    object_.setHWAddress("PS1$Acq$current");
  }

  imapHw2Kiv plain_;
  imapHw2Kiv dynamic_;
  qelHWObject object_;
};

TEST_F(BufferTest, SizeZeroGivesNoBufferOneElement) {
  EXPECT_EQ(object_.buffer(0, 5, &plain_), nullptr);
  EXPECT_EQ(object_.getDlen(), 0);
  // A zero size returns no buffer, yet the element count reads 1 and getData() stays non-null.
  EXPECT_EQ(object_.getNumberOfElements(), 1);
  EXPECT_NE(object_.getData(), nullptr);
}

TEST_F(BufferTest, PlainMappingReusesItsBuffer) {
  char* first = object_.buffer(8, 1, &plain_);
  ASSERT_NE(first, nullptr);
  // A smaller request returns the same pointer but records the new length, 4.
  EXPECT_EQ(object_.buffer(4, 1, &plain_), first);
  EXPECT_EQ(object_.getDlen(), 4);
  EXPECT_EQ(object_.buffer(8, 2, &plain_), first);
  EXPECT_EQ(object_.getNumberOfElements(), 2);
}

TEST_F(BufferTest, DynamicArrayGetsANewBufferEachTime) {
  char* first = object_.buffer(8, 2, &dynamic_);
  char* second = object_.buffer(8, 2, &dynamic_);
  EXPECT_NE(second, nullptr);
  EXPECT_NE(first, second);
}

TEST_F(BufferTest, GrowthIsNotWrittenPastTheFirstBuffer) {
  object_.buffer(4, 1, &plain_);
  // Growing from 4 to 400 bytes must give a buffer that really holds 400; the memset writes all of
  // them, so a kept 4-byte buffer would show under a memory checker.
  char* grown = object_.buffer(400, 100, &plain_);
  std::memset(grown, 0x5a, 400);
  EXPECT_EQ(object_.getDlen(), 400);
  EXPECT_EQ(object_.getNumberOfElements(), 100);
}

TEST_F(BufferTest, BufferPutInByTheFrameworkIsNotTrusted) {
  object_.buffer(400, 1, &plain_);
  // The 2-byte buffer set from outside replaces the recorded one, so buffer(300) cannot go by the
  // 400 bytes recorded earlier; the memset of 300 bytes checks that the result is that large.
  object_.setData(new char[2]());
  char* buffer = object_.buffer(300, 1, &plain_);
  std::memset(buffer, 0, 300);
}

TEST_F(BufferTest, MoreThan16BitsIsRefused) {
  // Size and count are each limited to 16 bits: 65536 in either throws a ManException naming the
  // address, while 65535 for both is still accepted.
  for (const auto& [size, count] : {std::pair<int64_t, int64_t>{65536, 1}, {8, 65536}}) {
    try {
      object_.buffer(size, count, &plain_);
      ADD_FAILURE() << size << " " << count;
    } catch (const ManException& e) {
      EXPECT_STREQ(e.mess(), "qelHWObject::buffer: PS1$Acq$current - value too large");
    }
  }
  EXPECT_NE(object_.buffer(65535, 65535, &plain_), nullptr);
}

TEST(qelHWObject, CloneKeepsTheConnectionOnly) {
  qelHWObject object;
  object.setHWAddress("PS1$Acq$current");
  // Any distinct non-null pointers serve here, since the clone's fields are only compared by
  // identity.
  object.m_pConn = reinterpret_cast<qelConn*>(&object);
  object.m_pMapper = reinterpret_cast<mapHw2Kiv*>(&object);
  object.setData(new char[4]());
  std::unique_ptr<HWObject> copy(object.clone());
  auto* clone = dynamic_cast<qelHWObject*>(copy.get());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->m_pConn, object.m_pConn);
  EXPECT_EQ(clone->m_pMapper, nullptr);
  EXPECT_EQ(clone->getHWAddress(), "");
  EXPECT_EQ(clone->getData(), nullptr);
}

TEST(qelHWObject, StatusBitsMarkTheirCompanion) {
  qelHWObject object;
  // Setting bit 2 also sets bit 66, which is 2 + 64, and stores subindex 3 and 7 elements;
  // clearing bit 2 leaves 66 set.
  object.hwSbit(2, 3, 7);
  EXPECT_TRUE(object.isSbit(2));
  EXPECT_TRUE(object.isSbit(66));
  EXPECT_EQ(object.getSubindex(), 3);
  EXPECT_EQ(object.getNumberOfElements(), 7);
  object.hwCbit(2, 0, 1);
  EXPECT_FALSE(object.isSbit(2));
  EXPECT_TRUE(object.isSbit(66));
  // Clearing bit 4 sets its companion 68 even though 4 was never set.
  object.hwCbit(4, 0, 1);
  EXPECT_FALSE(object.isSbit(4));
  EXPECT_TRUE(object.isSbit(68));
  // Bit 100 marks no companion at 36, so the pairing only runs from a bit below 64 upward.
  object.hwSbit(100, 0, 1);
  EXPECT_TRUE(object.isSbit(100));
  EXPECT_FALSE(object.isSbit(36));
}

}  // namespace
