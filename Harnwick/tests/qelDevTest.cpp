#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "DevFixture.h"
#include "ManLog.h"

namespace {

class qelDevTest : public DevFixture {
 protected:
  // Under the options `args`, the device devA with the connection propA and its tags.
  qelConn* propA(const char* args, std::initializer_list<Tag> tags) {
    theRsrc.setArgs(args);
    dev_ = device("devA");
    qelConn* conn = connect(*dev_, "devA", "propA");
    for (const Tag& tag : tags) link(*conn, tag);
    return conn;
  }

  qelDev* dev_ = nullptr;
};

TEST_F(qelDevTest, BlocksShowTheirRowsPaddedAndInOrder) {
  qelConn* conn =
      propA("-m 700000",
            {{"tag1", srcSpont, 2, 1, 1}, {"tag2:q", srcSpont, 5, 3, 0}, {"tag3", srcPolled, 4, 1, 1}});
  // The first display starts the measured period.
  printed([&] { dev_->show(); });
  PlatformClock::advance(PERIOD_MS);
  // From the last connection time on, a property row is one below its device row.
  for (const auto& [block, connTimeRow] : {std::pair{dev_->m_stKivDev, 3}, std::pair{conn->m_stKivProp, 2}}) {
    block->set(static_cast<double>(START_MS), connTimeRow);
    block->set(4, connTimeRow + 2);
    block->set(3, connTimeRow + 3);
    block->set(4, connTimeRow + 3);
    block->set(1, connTimeRow + 4);
  }
  const std::string out = printed([&] { dev_->show(); });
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
    qelConn* connA = propA(c.args, {{"tagA", srcSpont, 2, 1, 1}});
    qelConn* connB = connect(*dev_, "devA", "propB");
    link(*connB, {"tagB", srcPolled, 4, 1, 1});
    connA->m_stKivProp->set(c.errorsA, 6);
    connB->m_stKivProp->set(c.errorsB, 6);
    EXPECT_EQ(titles(printed([&] { dev_->show(); })), c.shown) << c.args;
    theDev.rm();
    theConn.rm();
  }
}

TEST_F(qelDevTest, CountsShownAreThoseOfThisPeriod) {
  qelConn* conn = propA(
      "-m 300000", {{"tag1", srcSpont, 2, 1, 1}, {"tag2", srcSpont, 2, 1, 1}, {"tag3", srcPolled, 4, 1, 1}});
  std::string out = printed([&] { dev_->show(); });
  EXPECT_NE(out.find("         ZAVO properties: 1\n     spont HW addresses: 2\n    polled HW addresses: 1\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\t     spont HW addresses: 2\n\t    polled HW addresses: 1\n"), std::string::npos)
      << out;
  link(*conn, {"tag4", srcPolled, 4, 1, 1});
  connect(*dev_, "devA", "propB");
  PlatformClock::advance(PERIOD_MS);
  out = printed([&] { dev_->show(); });
  EXPECT_NE(out.find("         ZAVO properties: 2\n     spont HW addresses: 2\n    polled HW addresses: 2\n"),
            std::string::npos)
      << out;
}

TEST_F(qelDevTest, WithoutDeviceCategoryNothingIsReset) {
  qelConn* conn = propA("-m 600000", {});
  conn->m_stKivProp->set(1, 6);
  ASSERT_TRUE(conn->m_stKivProp->set(true));
  EXPECT_EQ(printed([&] { dev_->show(); }), "");
  // Still waiting to be shown.
  EXPECT_TRUE(conn->m_stKivProp->set(false));
}

TEST_F(qelDevTest, DeviceOfUnselectedConnectionsIsResetAndShowsNothing) {
  propA("-m 700000 -f devX*", {});
  qelDev* empty = device("devB");
  for (qelDev* shown : {dev_, empty}) {
    EXPECT_EQ(printed([&] { shown->show(); }), "");
    // Computed at the due check, then no longer waiting to be shown.
    EXPECT_FALSE(shown->m_stKivDev->set(false));
  }
}

TEST_F(qelDevTest, TagOutsideTheTagPatternIsStillShown) {
  propA("-m 700000", {{"tagA", srcSpont, 2, 1, 1}, {"tagB", srcPolled, 4, 2, 1}});
  printed([&] { dev_->show(); });
  // Selects propA by the "A" of its device, and of its tags only tagA.
  theRsrc.setArgs("-m 700000 -f *$*$*A");
  PlatformClock::advance(PERIOD_MS);
  const std::string out = printed([&] { dev_->show(); });
  const size_t tagA = out.find(") TAG: tagA (within ");
  const size_t tagB = out.find(") TAG: tagB (within ");
  ASSERT_LT(tagA, tagB) << out;
  EXPECT_LT(out.find("\t\t   direction: 2\n\t\t   dimension: 1\n\t\tdpe is valid: 1\n", tagA), tagB) << out;
  // Nothing received since its last computation: it keeps what it got then.
  EXPECT_NE(out.find("\t\t   direction: 4\n\t\t   dimension: 2\n\t\tdpe is valid: 1\n", tagB),
            std::string::npos)
      << out;
}

// A period without errors computes the blocks and shows none; the next one,
// with errors, shows its own figures.
TEST_F(qelDevTest, OnlyErrorsShowsThePeriodWithErrorsAfterOneWithout) {
  qelConn* conn = propA("-m b00000", {});
  EXPECT_EQ(printed([&] { dev_->show(); }), "");
  PlatformClock::advance(PERIOD_MS);
  conn->m_stKivProp->set(2, 6);
  dev_->m_stKivDev->set(3, 7);
  const std::string out = printed([&] { dev_->show(); });
  EXPECT_EQ(titles(out), (std::vector<std::string>{"devA device statistics", "PROPERTY: propA"}));
  EXPECT_NE(out.find("\n    send/receive errors: 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n\t    send/receive errors: 2\n"), std::string::npos) << out;
}

TEST_F(qelDevTest, OnlyErrorsIgnoresErrorsOfConnectionBlocksNoLongerComputed) {
  qelConn* conn = propA("-m b00000", {});
  conn->m_stKivProp->set(3, 6);
  EXPECT_EQ(titles(printed([&] { dev_->show(); })),
            (std::vector<std::string>{"devA device statistics", "PROPERTY: propA"}));
  // Without the property category the connection blocks keep their last figures.
  theRsrc.setArgs("-m 900000");
  PlatformClock::advance(PERIOD_MS);
  EXPECT_EQ(printed([&] { dev_->show(); }), "");
}

}  // namespace
