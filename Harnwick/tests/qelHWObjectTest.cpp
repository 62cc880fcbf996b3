#include <gtest/gtest.h>

#include "qelHWObject.h"

namespace {

TEST(qelHWObject, DirectionGivesSourceType) {
  const int expected[16] = {3, 0, 0, 2, 1, 0, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3};
  for (int direction = 0; direction < 16; ++direction) {
    EXPECT_EQ(qelHWObject::getObjSrcType(static_cast<uint8_t>(direction)), expected[direction]) << direction;
  }
}

}  // namespace
