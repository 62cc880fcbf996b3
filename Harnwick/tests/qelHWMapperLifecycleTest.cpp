// How elements come and go on addresses: shared objects, counts, mixtures,
// refusals and the connection's subscription.
#include <gtest/gtest.h>

#include <string>

#include "HWMapperFixture.h"
#include "qelTrans.h"
#include "tcm.h"

namespace {

using qelHWMapperLifecycle = HWMapperFixture;

// Two elements on one address text get one object and one mapping, whose count is the number of
// elements linked.
TEST_F(qelHWMapperLifecycle, ElementsOnOneTextShareObjectAndMapping) {
  PeriphAddr* first = config("D$P$tg", 1002);
  PeriphAddr* second = config("D$P$tg", 1002);
  ASSERT_TRUE(add("A.i1", first));
  ASSERT_TRUE(add("A.i2", second));
  EXPECT_EQ(mapper_->getNumberOfHWObjects(), 1u);
  qelHWObject* hw = object("D$P$tg");
  ASSERT_NE(hw, nullptr);
  EXPECT_EQ(hw->m_pMapper->m_hwArrSize, 2);
  // Two scalars make one element of 8 bytes: a write carries no second, zero item.
  EXPECT_EQ(hw->getNumberOfElements(), 1);
  EXPECT_EQ(hw->getDlen(), 8);
  // Both elements' transformations point at the same mapping.
  EXPECT_EQ(static_cast<const qelTrans*>(first->getTransform())->m_hwMap,
            static_cast<const qelTrans*>(second->getTransform())->m_hwMap);

  EXPECT_TRUE(clr("A.i1", first));  // the framework's result
  // Clearing an element that is already cleared returns false.
  EXPECT_FALSE(clr("A.i1", first));
  EXPECT_EQ(first->getTransform(), nullptr);
  ASSERT_EQ(object("D$P$tg"), hw);
  EXPECT_EQ(hw->m_pMapper->m_hwArrSize, 1);
  // No unsubscribe is queued while another element still holds the address.
  EXPECT_EQ(theUnsubscr.len(), 0);
  clr("A.i2", second);
  // Once the last element goes, the object is removed and the connection stays with no mappings.
  // Exactly one unsubscribe is then queued.
  EXPECT_EQ(object("D$P$tg"), nullptr);
  ASSERT_EQ(theConn.len(), 1);
  EXPECT_EQ(theConn[0]->m_hwMaps.len(), 0);
  EXPECT_EQ(theUnsubscr.len(), 1);
}

TEST_F(qelHWMapperLifecycle, ArrayElementAddsItsSonsAndTakesThemAway) {
  PeriphAddr* conf = config("D$P$arr", 1003);
  ASSERT_TRUE(add("A.arr", conf));
  qelHWObject* hw = object("D$P$arr");
  ASSERT_NE(hw, nullptr);
  // One array element accounts for five items. Its 20 bytes work out to 4 bytes each.
  EXPECT_EQ(hw->m_pMapper->m_hwArrSize, 5);
  EXPECT_EQ(hw->getNumberOfElements(), 5);
  EXPECT_EQ(hw->getDlen(), 20);
  clr("A.arr", conf);
  EXPECT_EQ(object("D$P$arr"), nullptr);
  EXPECT_EQ(theConn[0]->m_hwMaps.len(), 0);
}

// An array without sons yet still holds the address: removing another
// element must not free the mapping its transformation converts with.
TEST_F(qelHWMapperLifecycle, ArrayWithoutSonsKeepsTheAddress) {
  PeriphAddr* bare = config("D$P$arr", 1003);
  PeriphAddr* scalar = config("D$P$arr", 1003);
  ASSERT_TRUE(add("A.bare", bare));
  ASSERT_TRUE(add("A.i1", scalar));
  qelHWObject* hw = object("D$P$arr");
  ASSERT_NE(hw, nullptr);
  // The bare array counts as one element even with no sons.
  EXPECT_EQ(hw->m_pMapper->m_hwArrSize, 2);
  clr("A.i1", scalar);
  ASSERT_EQ(object("D$P$arr"), hw);
  // After the scalar is cleared, the bare array's transformation still points at the live mapping.
  EXPECT_EQ(static_cast<const qelTrans*>(bare->getTransform())->m_hwMap, hw->m_pMapper);
  EXPECT_EQ(hw->m_pMapper->m_hwArrSize, 1);
  clr("A.bare", bare);
  EXPECT_EQ(object("D$P$arr"), nullptr);
}

// Dynamic elements and strings go as a holder reference, whatever the item size.
TEST_F(qelHWMapperLifecycle, ObjectLengths) {
  const struct {
    const char* element;
    const char* address;
    int32_t transformation;
    uint16_t elements;
    size_t length;
  } cases[] = {
      {"A.dyn", "D$P$dyn", 1004, 1, sizeof(void*)},  // short items
      {"A.txt", "D$P$txt", 1008, 1, sizeof(char*)},  // string
      {"A.i1", "D$P$byte", 1009, 1, 1},
      {"A.arr", "D$P$arr", 1008, 5, 5 * sizeof(char*)},
      {"A.f", "D$P$none", 1010, 1, 0},  // no middleware type: no items
  };
  // The fixture is not reset between cases, so each case uses its own address text.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    ASSERT_TRUE(add(c.element, config(c.address, c.transformation)));
    EXPECT_EQ(object(c.address)->getNumberOfElements(), c.elements);
    EXPECT_EQ(object(c.address)->getDlen(), c.length);
  }
}

TEST_F(qelHWMapperLifecycle, MixturesOnOneText) {
  ASSERT_TRUE(add("A.i1", config("D$P$m", 1003)));
  const std::string logged = printed([&] {
    // The first element fixes the object's direction, element type and transformation type. The
    // later adds are checked against it.
    EXPECT_TRUE(add("A.f", config("D$P$m", 1003)));        // INT and FLOAT share it
    EXPECT_TRUE(add("A.i2", config("D$P$m", 1003, 1)));    // another direction is linked all the same
    EXPECT_FALSE(add("A.dyn", config("D$P$m", 1003)));     // a dynamic element is refused
    EXPECT_FALSE(add("A.txt", config("D$P$m", 1004)));     // so is another value type
  });
  // Each of the three mixture warnings must appear, along with the WARN marker.
  for (const char* line : {"(WARN", "qelHWMapper::addDpPa on D$P$m - mixture of directions for the same HWAddress",
                           "qelHWMapper::addDpPa on D$P$m - mixture of element types for the same HWAddress",
                           "qelHWMapper::addDpPa on D$P$m - mixture of transformation types for the same HWAddress"}) {
    EXPECT_NE(logged.find(line), std::string::npos) << line << "\n" << logged;
  }
  // The three accepted elements are counted. The two refused ones are not.
  EXPECT_EQ(object("D$P$m")->m_pMapper->m_hwArrSize, 3);

  // And the reverse: a scalar on a dynamic element's address.
  ASSERT_TRUE(add("A.dyn", config("D$P$d", 1002)));
  // A scalar is refused on a dynamic element's address, and the count stays at 1.
  EXPECT_FALSE(add("A.i1", config("D$P$d", 1002)));
  EXPECT_EQ(object("D$P$d")->m_pMapper->m_hwArrSize, 1);
}

TEST_F(qelHWMapperLifecycle, SynchronousAfterAsynchronousJoinsTheFirst) {
  ASSERT_TRUE(add("A.i1", config("D$P$tg", 1002)));
  // The 2002 element joins the asynchronous connection made for 1002 on the same text.
  ASSERT_TRUE(add("A.i2", config("D$P$tg", 2002)));
  ASSERT_EQ(theConn.len(), 1);
  EXPECT_TRUE(theConn[0]->isAsync());
  EXPECT_EQ(object("D$P$tg")->m_pMapper->m_hwArrSize, 2);

  // Another text of the synchronous kind is a connection of its own.
  ASSERT_TRUE(add("A.f", config("D$P$tg2", 2002)));
  EXPECT_EQ(theConn.len(), 2);
  // The two connections share one device entry.
  EXPECT_EQ(theDev.len(), 1);
}

// Removing either address leaves the other's mapping, count and object whole.
TEST_F(qelHWMapperLifecycle, TwoTextsWithOneTagKey) {
  for (int removed = 0; removed < 2; ++removed) {
    SCOPED_TRACE(removed);
    // Each pass starts from an empty fixture and removes one of the two addresses.
    fresh();
    // Both texts have the tag key "tg" and differ only by the conversion suffix. This gives two
    // objects on one connection.
    const char* texts[] = {"D$P$tg/a:plain", "D$P$tg"};
    PeriphAddr* confs[] = {config(texts[0], 1002), config(texts[1], 1002)};
    ASSERT_TRUE(add("A.i1", confs[0]));
    ASSERT_TRUE(add("A.i2", confs[1]));
    ASSERT_EQ(theConn.len(), 1);
    qelConn& conn = *theConn[0];
    EXPECT_EQ(conn.m_hwMaps.len(), 2);
    const char* element = removed == 0 ? "A.i1" : "A.i2";
    clr(element, confs[removed]);
    const qelHWObject* other = object(texts[1 - removed]);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(object(texts[removed]), nullptr);
    EXPECT_EQ(other->m_pMapper->m_hwArrSize, 1);
    EXPECT_EQ(conn.m_hwMaps.len(), 1);
    EXPECT_TRUE(linked(conn, other->m_pMapper));
    // Only the "/a:plain" address owns a conversion object. Removing it leaves 0 alive, and
    // removing the plain address leaves 1.
    EXPECT_EQ(tcm::live(), removed == 0 ? 0 : 1);
    // The connection still has a mapping, so nothing is unsubscribed.
    EXPECT_EQ(theUnsubscr.len(), 0);
  }
}

TEST_F(qelHWMapperLifecycle, FrameworkRefusalKeepsTheObjectForTheNextElement) {
  PeriphAddr* refused = config("D$P$tg", 1002);
  // The framework refuses this config. The add fails, yet the object and its linked mapping remain
  // with a count of 0.
  DriverPlatform::refuseConfig(refused, true);
  EXPECT_FALSE(add("A.i1", refused));
  EXPECT_EQ(refused->getTransform(), nullptr);
  qelHWObject* hw = object("D$P$tg");
  ASSERT_NE(hw, nullptr);
  EXPECT_EQ(hw->m_pMapper->m_hwArrSize, 0);
  ASSERT_EQ(theConn.len(), 1);
  EXPECT_TRUE(linked(*theConn[0], hw->m_pMapper));

  // A later accepted element reuses that object, so there is still one object and one connection.
  PeriphAddr* accepted = config("D$P$tg", 1002);
  ASSERT_TRUE(add("A.i2", accepted));
  EXPECT_EQ(object("D$P$tg"), hw);
  EXPECT_EQ(hw->m_pMapper->m_hwArrSize, 1);
  EXPECT_EQ(theConn.len(), 1);
  EXPECT_EQ(mapper_->getNumberOfHWObjects(), 1u);
}

TEST_F(qelHWMapperLifecycle, AccessControlFromEitherAddressOfOneConnection) {
  for (bool rbacFirst : {true, false}) {
    SCOPED_TRACE(rbacFirst);
    fresh();
    const char* texts[] = {"D$P:::::rbac$t1", "D$P$t2"};
    ASSERT_TRUE(add("A.i1", config(texts[rbacFirst ? 0 : 1], 1002)));
    ASSERT_TRUE(add("A.i2", config(texts[rbacFirst ? 1 : 0], 1002)));
    ASSERT_EQ(theConn.len(), 1);
    // The rbac flag set on either address marks the shared connection, whichever address is added
    // first.
    EXPECT_TRUE(theConn[0]->m_RbacFlag);
    EXPECT_EQ(theConn[0]->m_hwMaps.len(), 2);
  }
}

TEST_F(qelHWMapperLifecycle, LastAddressGoneUnsubscribesOnlyAsynchronous) {
  for (int32_t transformation : {1002, 2002}) {
    SCOPED_TRACE(transformation);
    fresh();
    PeriphAddr* first = config("D$P$a", transformation);
    PeriphAddr* second = config("D$P$b", transformation);
    ASSERT_TRUE(add("A.i1", first));
    ASSERT_TRUE(add("A.i2", second));
    clr("A.i1", first);
    EXPECT_EQ(theUnsubscr.len(), 0);
    clr("A.i2", second);
    // After the last address goes, only the asynchronous kind (1002) queues an unsubscribe.
    // Objects are removed for both kinds.
    EXPECT_EQ(theUnsubscr.len(), transformation == 1002 ? 1 : 0);
    EXPECT_EQ(mapper_->getNumberOfHWObjects(), 0u);
  }
}

}  // namespace
