#include <string>
#include <utility>
#include <vector>

#include "DevFixture.h"
#include "ManLog.h"

namespace {

using qelDevTest = DevFixture;

TEST_F(qelDevTest, BlocksShowTheirRowsPaddedAndInOrder) {
  theRsrc.setArgs("-m 700000");
  qelDev* dev = device("devA");
  qelConn* conn = connect(*dev, "devA", "propA");
  link(*conn, {"tag1", srcSpont, 2, 1, 1});
  link(*conn, {"tag2:q", srcSpont, 5, 3, 0});
  link(*conn, {"tag3", srcPolled, 4, 1, 1});
  // The first display starts the measured period.
  printed([&] { dev->show(); });
  PlatformClock::advance(PERIOD_MS);
  // From the last connection time on, a property row is one below its device row.
  for (const auto& [block, connTimeRow] : {std::pair{dev->m_stKivDev, 3}, std::pair{conn->m_stKivProp, 2}}) {
    block->set(static_cast<double>(START_MS), connTimeRow);
    block->set(4, connTimeRow + 2);
    block->set(3, connTimeRow + 3);
    block->set(4, connTimeRow + 3);
    block->set(1, connTimeRow + 4);
  }
  const std::string out = printed([&] { dev->show(); });
  EXPECT_EQ(out,
            "(STAT at 2012.02.22 20:23:38.045) devA device statistics (within 10000 msec)\n\n"
            "         ZAVO properties: 1\n"
            "     spont HW addresses: 2\n"
            "    polled HW addresses: 1\n"
            "   last connection time: 2012.02.22 20:23:28.045\n"
            "last disconnection time: \n"
            "              data sent: 4\n"
            "          data received: 7\n"
            "    send/receive errors: 1\n"
            "\n"
            "(STAT at 2012.02.22 20:23:38.045) PROPERTY: propA (within 10000 msec)\n\n"
            "\t     spont HW addresses: 2\n"
            "\t    polled HW addresses: 1\n"
            "\t   last connection time: 2012.02.22 20:23:28.045\n"
            "\tlast disconnection time: \n"
            "\t              data sent: 4\n"
            "\t          data received: 7\n"
            "\t    send/receive errors: 1\n"
            "\n"
            "(STAT at 2012.02.22 20:23:38.045) TAG: tag1 (within 10000 msec)\n\n"
            "\t\t   direction: 2\n"
            "\t\t   dimension: 1\n"
            "\t\tdpe is valid: 1\n"
            "\n"
            "(STAT at 2012.02.22 20:23:38.045) TAG: tag2:q (within 10000 msec)\n\n"
            "\t\t   direction: 5\n"
            "\t\t   dimension: 3\n"
            "\t\tdpe is valid: 0\n"
            "\n"
            "(STAT at 2012.02.22 20:23:38.045) TAG: tag3 (within 10000 msec)\n\n"
            "\t\t   direction: 4\n"
            "\t\t   dimension: 1\n"
            "\t\tdpe is valid: 1\n"
            "\n");
}

// Two connections of one device, propA with a spontaneous tag and propB with
// a polled one, shown once under each mask and filter with the errors fed
// to their blocks beforehand.
TEST_F(qelDevTest, MaskFilterAndErrorsChooseTheBlocksShown) {
  struct Case {
    const char* args;
    int errorsA;
    int errorsB;
    std::vector<std::string> shown;
  };
  const std::string devA = "devA device statistics";
  const std::vector<Case> cases = {
      {"-m e00000", 5, 5, {}},
      {"-m 100000", 0, 0, {devA}},
      {"-m 300000", 0, 0, {devA, "PROPERTY: propA", "PROPERTY: propB"}},
      {"-m 700000", 0, 0, {devA, "PROPERTY: propA", "TAG: tagA", "PROPERTY: propB", "TAG: tagB"}},
      {"-m 700000 -f *propB", 0, 0, {devA, "PROPERTY: propB", "TAG: tagB"}},
      {"-m 700000 -f devX*", 5, 5, {}},
      {"-m f00000", 0, 0, {}},
      {"-m f00000", 0, 3, {devA, "PROPERTY: propB", "TAG: tagB"}},
      {"-m b00000", 2, 3, {devA, "PROPERTY: propA", "PROPERTY: propB"}},
      // Errors of a connection outside -f do not count.
      {"-m f00000 -f *propB", 2, 0, {}},
      // The errors are counted on the property blocks, masked here.
      {"-m 900000", 3, 3, {}},
  };
  for (const Case& c : cases) {
    theRsrc.setArgs(c.args);
    qelDev* dev = device("devA");
    qelConn* propA = connect(*dev, "devA", "propA");
    qelConn* propB = connect(*dev, "devA", "propB");
    link(*propA, {"tagA", srcSpont, 2, 1, 1});
    link(*propB, {"tagB", srcPolled, 4, 1, 1});
    propA->m_stKivProp->set(c.errorsA, 6);
    propB->m_stKivProp->set(c.errorsB, 6);
    EXPECT_EQ(titles(printed([&] { dev->show(); })), c.shown) << c.args;
    theDev.rm();
    theConn.rm();
  }
}

TEST_F(qelDevTest, CountsShownAreThoseOfThisPeriod) {
  theRsrc.setArgs("-m 300000");
  qelDev* dev = device("devA");
  qelConn* conn = connect(*dev, "devA", "propA");
  link(*conn, {"tag1", srcSpont, 2, 1, 1});
  link(*conn, {"tag2", srcSpont, 2, 1, 1});
  link(*conn, {"tag3", srcPolled, 4, 1, 1});
  std::string out = printed([&] { dev->show(); });
  EXPECT_NE(out.find("         ZAVO properties: 1\n     spont HW addresses: 2\n    polled HW addresses: 1\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\t     spont HW addresses: 2\n\t    polled HW addresses: 1\n"), std::string::npos) << out;
  link(*conn, {"tag4", srcPolled, 4, 1, 1});
  connect(*dev, "devA", "propB");
  PlatformClock::advance(PERIOD_MS);
  out = printed([&] { dev->show(); });
  EXPECT_NE(out.find("         ZAVO properties: 2\n     spont HW addresses: 2\n    polled HW addresses: 2\n"),
            std::string::npos)
      << out;
}

TEST_F(qelDevTest, WithoutDeviceCategoryNothingIsReset) {
  theRsrc.setArgs("-m 600000");
  qelDev* dev = device("devA");
  qelConn* conn = connect(*dev, "devA", "propA");
  conn->m_stKivProp->set(1, 6);
  ASSERT_TRUE(conn->m_stKivProp->set(true));
  EXPECT_EQ(printed([&] { dev->show(); }), "");
  // Still waiting to be shown.
  EXPECT_TRUE(conn->m_stKivProp->set(false));
}

TEST_F(qelDevTest, DeviceOfUnselectedConnectionsIsResetAndShowsNothing) {
  theRsrc.setArgs("-m 700000 -f devX*");
  qelDev* dev = device("devA");
  connect(*dev, "devA", "propA");
  qelDev* empty = device("devB");
  for (qelDev* shown : {dev, empty}) {
    EXPECT_EQ(printed([&] { shown->show(); }), "");
    // Computed at the due check, then no longer waiting to be shown.
    EXPECT_FALSE(shown->m_stKivDev->set(false));
  }
}

TEST_F(qelDevTest, TagOutsideTheTagPatternIsStillShown) {
  theRsrc.setArgs("-m 700000");
  qelDev* dev = device("devA");
  qelConn* conn = connect(*dev, "devA", "propA");
  link(*conn, {"tagA", srcSpont, 2, 1, 1});
  link(*conn, {"tagB", srcPolled, 4, 2, 1});
  printed([&] { dev->show(); });
  // Selects both connections by the "A" of the device and only tagA.
  theRsrc.setArgs("-m 700000 -f *$*$*A");
  PlatformClock::advance(PERIOD_MS);
  const std::string out = printed([&] { dev->show(); });
  const size_t tagA = out.find(") TAG: tagA (within ");
  const size_t tagB = out.find(") TAG: tagB (within ");
  ASSERT_LT(tagA, tagB) << out;
  EXPECT_NE(out.find("\t\t   direction: 2\n\t\t   dimension: 1\n\t\tdpe is valid: 1\n", tagA), std::string::npos)
      << out;
  // Nothing received since its last computation, which cleared its rows.
  EXPECT_NE(out.find("\t\t   direction: 0\n\t\t   dimension: 0\n\t\tdpe is valid: 0\n", tagB), std::string::npos)
      << out;
}

}  // namespace
