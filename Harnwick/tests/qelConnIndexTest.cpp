// The look-ups of theConn by identity and text form and of theDev by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ConnFixture.h"
#include "HWMapperFixture.h"
#include "qelConnIndex.h"
#include "qelDev.h"

namespace {

class qelConnIndexTest : public ConnFixture {
 protected:
  void TearDown() override {
    ConnFixture::TearDown();
    theDev.rm();
  }

  // The position that a new connection equal to device$property finds.
  static int positionOf(const char* device, const char* property) {
    return unregistered(device, property)->isConnected();
  }
};

// The lists emptied (as at the end of a run) and filled again with as many
// entries: nothing of the first filling is found, everything of the second is.
TEST_F(qelConnIndexTest, ListsFilledAgainAfterTheyWereEmptied) {
  for (const char* property : {"P1", "P2", "P3"}) registered("D", property);
  EXPECT_EQ(positionOf("D", "P3"), 2);
  theConn.rm();
  for (const char* property : {"Q1", "Q2", "Q3"}) registered("E", property);
  EXPECT_EQ(positionOf("D", "P1"), -1);
  EXPECT_EQ(positionOf("E", "Q1"), 0);
  EXPECT_EQ(positionOf("E", "Q3"), 2);

  for (const char* name : {"A", "B", "C"}) qelConnIndex::device(name);
  theDev.rm();
  for (const char* name : {"X", "Y", "Z"}) theDev.add(name, new qelDev(name));
  EXPECT_EQ(qelConnIndex::device("Y"), theDev.get(1));
  qelDev* added = qelConnIndex::device("A");
  ASSERT_EQ(theDev.len(), 4);
  EXPECT_EQ(theDev.get(3), added);
  EXPECT_STREQ(theDev.key(3), "A");
}

// Texts that differ only where one option ends and the next begins, or in
// being absent rather than empty, are different connections.
TEST_F(qelConnIndexTest, IdentityPartsDoNotRunIntoEachOther) {
  const struct {
    const char* name;
    const char* cycle;
    const char* context;
  } cases[] = {
      {"ab, c", "ab", "c"}, {"a, bc", "a", "bc"}, {"empty, abc", "", "abc"}, {"none, abc", nullptr, "abc"}};
  for (const auto& c : cases) {
    qelConn* conn = registered("D", "P");
    if (c.cycle != nullptr) conn->m_Cycle = common::strdup(c.cycle);
    if (c.context != nullptr) conn->m_qelContext = common::strdup(c.context);
  }
  for (int i = 0; i < theConn.len(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(theConn[i]->isConnected(), i);
  }
}

// Of equal connections in theConn the first counts, also when both are
// indexed in one catch-up.
TEST_F(qelConnIndexTest, FirstOfEqualConnectionsCounts) {
  registered("D", "P");
  registered("D", "P");
  EXPECT_EQ(positionOf("D", "P"), 0);
}

// Text forms with device and property: a connection registered after a
// look-up is found by the next one, one that ended is found no more.
TEST_F(qelConnIndexTest, TextFormsFoundAsConnectionsComeAndGo) {
  registered("D", "P1");
  EXPECT_EQ(qelConnIndex::findText("D$P1"), 0);
  EXPECT_EQ(qelConnIndex::findText("D$P2"), -1);
  registered("D", "P2")->m_Cycle = common::strdup("C");
  EXPECT_EQ(qelConnIndex::findText("D$P2:::C"), 1);
  EXPECT_EQ(qelConnIndex::findText("D$P2"), -1);
  theConn.rm(0);
  EXPECT_EQ(qelConnIndex::findText("D$P1"), -1);
  EXPECT_EQ(qelConnIndex::findText("D$P2:::C"), 0);
}

class qelConnIndexMapperTest : public HWMapperFixture {};

// Many addresses through the mapper: every connection once in theConn, under
// its device, in registration order, and queued once for its subscription.
TEST_F(qelConnIndexMapperTest, RegistrationKeepsEveryListInOrder) {
  constexpr int DEVICES = 20;
  constexpr int PROPERTIES = 10;
  DpStore& store = Platform::store();
  int element = 0;
  for (const char* tag : {"a", "b"}) {
    for (int p = 0; p < PROPERTIES; ++p) {
      for (int d = 0; d < DEVICES; ++d) {
        const std::string name = "S.e" + std::to_string(element++);
        store.addElement(name.c_str(), DPELEMENT_INT);
        const std::string address = "D" + std::to_string(d) + "$P" + std::to_string(p) + "$" + tag;
        ASSERT_TRUE(add(name.c_str(), config(address.c_str(), 1003))) << address;
      }
    }
  }
  ASSERT_EQ(theConn.len(), DEVICES * PROPERTIES);
  ASSERT_EQ(theDev.len(), DEVICES);
  for (int i = 0; i < theConn.len(); ++i) {
    const qelConn& conn = *theConn[i];
    EXPECT_EQ(std::string(conn.m_Device), "D" + std::to_string(i % DEVICES));
    EXPECT_EQ(std::string(conn.m_Property), "P" + std::to_string(i / DEVICES));
    EXPECT_EQ(conn.m_hwMaps.len(), 2);
    EXPECT_EQ(conn.m_qelDev, theDev.get(i % DEVICES));
    EXPECT_EQ(conn.m_qelDev->m_Conn.get(i / DEVICES), &conn);
  }
  // The second tag of the first connection finds it at the head of the queue
  // and queues it again; every other connection waits there once.
  ASSERT_EQ(theSubscr.len(), DEVICES * PROPERTIES + 1);
  for (int i = 0; i < DEVICES * PROPERTIES; ++i) EXPECT_EQ(theSubscr[i], theConn[i]);
  EXPECT_EQ(theSubscr[DEVICES * PROPERTIES], theConn[0]);
}

// An address removed and added again finds its connection, which stays
// registered, and is subscribed anew.
TEST_F(qelConnIndexMapperTest, AddressAddedAgainAfterRemoval) {
  PeriphAddr* first = config("D$P$a", 1003);
  PeriphAddr* other = config("E$Q$a", 1003);
  ASSERT_TRUE(add("A.i1", first));
  ASSERT_TRUE(add("A.i2", other));
  qelConn* conn = theConn[0];
  theSubscr.clear();
  EXPECT_TRUE(clr("A.i1", first));
  EXPECT_EQ(conn->m_hwMaps.len(), 0);
  ASSERT_TRUE(add("A.i1", config("D$P$a", 1003)));
  ASSERT_EQ(theConn.len(), 2);
  EXPECT_EQ(theConn[0], conn);
  EXPECT_EQ(conn->m_hwMaps.len(), 1);
  EXPECT_EQ(theDev.len(), 2);
  ASSERT_EQ(theSubscr.len(), 1);
  EXPECT_EQ(theSubscr[0], conn);
}

}  // namespace
