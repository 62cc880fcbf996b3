// The answer and hotlink callbacks: what they store, whom they tell, and that
// no failure leaves the platform-access lock held or escapes into dispatch.
#include <gmock/gmock.h>

#include <stdexcept>

#include "dpeAnswerFixture.h"

namespace {

using ::testing::HasSubstr;

// This is the text get raises whenever its answer callback failed, whatever the cause below.
constexpr const char* GET_FAILURE = "dpeAnswer::get - dpeAnswer::dpeGetDescValue - dpGet/Set/Connect failure";

// A description over the number and the level, each with an empty holder of
// its own type.
class DpeAnswerCallBack : public DpeAnswerTest {
 protected:
  void SetUp() override {
    DpeAnswerTest::SetUp();
    // num is 7 from the fixture and level is written as 2.5. add returns each element's
    // identifier, which is later compared with what modify recorded.
    write("Mgr.level", FloatVar(2.5));
    numId = desc.answer().add("Mgr.num", &numHolder);
    levelId = desc.answer().add("Mgr.level", &levelHolder);
  }

  // A scripted get answer made of `groups`, each a list of identifiers whose
  // values are 5, or an error.
  static void scriptGetAnswer(std::vector<std::vector<DpIdentifier>> groups, bool errorFirst = false) {
    // Replaces the platform's reaction to Get. With errorFirst, an error group of class 7 comes
    // before the value groups.
    Platform::script(DpRequestKind::Get, DpReaction::answer([=](const DpRequest&, DpMsgAnswer& answer) {
      if (errorFirst) answer.appendGroup(AnswerGroup(ErrClass(7, "no such element")));
      for (const auto& ids : groups) {
        AnswerGroup& group = answer.appendGroup();
        const IntegerVar five(5);
        for (const DpIdentifier& id : ids) group.appendItem(id, &five);
      }
    }));
  }

  RecordingDesc desc;
  // Type 3 holds int32 values and type 7 holds doubles. Both holders start empty and unlocked.
  dpe_vars numHolder{3, nullptr, 0, false};
  dpe_vars levelHolder{7, nullptr, 0, false};
  DpIdentifier numId, levelId;
};

TEST_F(DpeAnswerCallBack, GetOfTwoElementsRefillsBothHoldersAndUpdatesOnce) {
  // The 99 set here must be replaced by the stored 7.
  numHolder.alloc(1);
  numHolder.pInt[0] = 99;
  desc.answer().get();
  ASSERT_EQ(numHolder.size, 1);
  EXPECT_EQ(numHolder.pInt[0], 7);
  ASSERT_EQ(levelHolder.size, 1);
  EXPECT_EQ(levelHolder.pFloat[0], 2.5);
  // modify runs once per element, in the order they were added, with the lock held. The single
  // update is not a hotlink, runs without the lock, and the state ends as 1.
  EXPECT_EQ(desc.answer().modified, (std::vector<DpIdentifier>{numId, levelId}));
  EXPECT_EQ(desc.answer().lockHeld, (std::vector<bool>{true, true}));
  EXPECT_EQ(desc.updates, std::vector<bool>{false});
  EXPECT_FALSE(desc.lockHeldInUpdate);
  EXPECT_EQ(dpeAnswer::state(), 1);
}

TEST_F(DpeAnswerCallBack, GetAnswerWhoseItemsMatchNoRecordFails) {
  // The answer carries only the text element, which was never added. No record matches, so get
  // fails and the state becomes -1.
  scriptGetAnswer({{text}});
  EXPECT_EQ(failureOf([this] { desc.answer().get(); }), GET_FAILURE);
  EXPECT_TRUE(desc.answer().modified.empty());
  EXPECT_TRUE(desc.updates.empty());
  EXPECT_EQ(dpeAnswer::state(), -1);
}

TEST_F(DpeAnswerCallBack, ErrorGroupIsLoggedOnceAndLaterGroupsAreStored) {
  scriptGetAnswer({{numId}}, true);
  const std::string out = printed([this] { desc.answer().get(); });
  EXPECT_EQ(numHolder.pInt[0], 5);
  // The error group is logged once, with an empty element name, and the group after it is still
  // stored.
  EXPECT_THAT(out, HasSubstr(") dpGet/Set error on  - no such element\n"));
  EXPECT_EQ(out.find("dpGet/Set error"), out.rfind("dpGet/Set error"));
}

TEST_F(DpeAnswerCallBack, GetAnswerOfErrorsOnlyFails) {
  // An answer made only of an error group counts as a failure.
  scriptGetAnswer({}, true);
  std::string failure;
  printed([&] { failure = failureOf([this] { desc.answer().get(); }); });
  EXPECT_EQ(failure, GET_FAILURE);
  EXPECT_TRUE(desc.updates.empty());
}

TEST_F(DpeAnswerCallBack, ConnectAnswerWithoutGroupCountsAsAnswered) {
  // A connect answer with no groups still counts as answered.
  Platform::script(DpRequestKind::Connect, DpReaction::answer([](const DpRequest&, DpMsgAnswer&) {}));
  EXPECT_NO_THROW(desc.answer().connect());
  EXPECT_EQ(dpeAnswer::state(), 1);
}

TEST_F(DpeAnswerCallBack, RefusedConnectIsSeenAsTimeOut) {
  Platform::script(DpRequestKind::Connect, DpReaction::refuse());
  EXPECT_EQ(failureOf([this] { desc.answer().connect(); }), "dpeAnswer::connect - dpGet/Set/Connect timeout");
  // A refused connect waits at least 30000 ms on the virtual clock, then reports a timeout.
  EXPECT_GE(elapsedMs(), 30000);
}

TEST_F(DpeAnswerCallBack, HotlinksFillTheHoldersUntilDisconnect) {
  desc.answer().connect();
  EXPECT_EQ(numHolder.pVoid, nullptr) << "a connect's answer stores nothing";
  // A write from another manager arrives as a hotlink once Dispatch runs. It fills the holder and
  // calls update(true).
  Platform::writeAsOtherManager("Mgr.num", IntegerVar(9));
  dpeAnswer::Dispatch(10);
  EXPECT_EQ(numHolder.pInt[0], 9);
  EXPECT_EQ(desc.updates, std::vector<bool>{true});
  EXPECT_EQ(desc.answer().lockHeld, (std::vector<bool>{true, true}));

  // After disconnect the lock is free, and later writes no longer reach the holder or update.
  desc.answer().disconnect();
  EXPECT_FALSE(ManTestHooks::pvssLockHeld());
  Platform::writeAsOtherManager("Mgr.num", IntegerVar(10));
  dpeAnswer::Dispatch(10);
  EXPECT_EQ(numHolder.pInt[0], 9);
  EXPECT_EQ(desc.updates.size(), 1u);
}

TEST_F(DpeAnswerCallBack, HotlinkWhileExitIsSetIsIgnored) {
  desc.answer().connect();
  // While s_Exit is set, hotlinks are dropped and nothing is left pending.
  s_Exit = true;
  Platform::writeAsOtherManager("Mgr.num", IntegerVar(9));
  dpeAnswer::Dispatch(10);
  EXPECT_EQ(numHolder.pVoid, nullptr);
  EXPECT_TRUE(desc.updates.empty());
  EXPECT_EQ(Platform::pendingDeliveries(), 0u);
}

TEST_F(DpeAnswerCallBack, HotlinkWithoutRecordStillUpdates) {
  desc.answer().connect();
  DpHLGroup group;
  const TextVar other("other");
  // A hotlink item for an element that was never added calls no modify, but update still runs.
  group.appendItem(text, &other);
  Platform::injectHotlink(&desc.answer(), std::move(group));
  dpeAnswer::Dispatch(10);
  EXPECT_TRUE(desc.answer().modified.empty());
  EXPECT_EQ(desc.updates, std::vector<bool>{true});
}

TEST_F(DpeAnswerCallBack, FailureOfModifyIsLoggedReleasesTheLockAndFailsTheRequest) {
  struct Case {
    const char* name;
    std::function<void()> raise;
    const char* logged;
  };
  // modify throws three kinds of failure. Each is logged (an int gives an empty message) and the
  // lock is released. No update runs, and get fails with GET_FAILURE. The same holds for a hotlink
  // after connect.
  const std::vector<Case> cases = {
      {"dpeAnswerEx", [] { throw dpeAnswerEx("Timestamp in the past"); },
       ") dpeAnswer::hotLinkCallBack - Timestamp in the past\n"},
      {"integer condition", [] { throw 0; }, ") dpeAnswer::hotLinkCallBack - \n"},
      {"standard exception", [] { throw std::runtime_error("out of range"); },
       ") dpeAnswer::hotLinkCallBack - out of range\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingDesc failing;
    dpe_vars holder(3, nullptr, 0, false);
    failing.answer().add("Mgr.num", &holder);
    failing.answer().failure = c.raise;
    std::string failure;
    const std::string out = printed([&] { failure = failureOf([&] { failing.answer().get(); }); });
    EXPECT_EQ(failure, GET_FAILURE);
    EXPECT_THAT(out, HasSubstr(c.logged));
    EXPECT_FALSE(ManTestHooks::pvssLockHeld());
    EXPECT_TRUE(failing.updates.empty());

    failing.answer().connect();
    Platform::writeAsOtherManager("Mgr.num", IntegerVar(9));
    const std::string hotlinkOut = printed([] { dpeAnswer::Dispatch(10); });
    EXPECT_THAT(hotlinkOut, HasSubstr(c.logged));
    EXPECT_FALSE(ManTestHooks::pvssLockHeld());
    EXPECT_TRUE(failing.updates.empty());
  }
}

TEST_F(DpeAnswerCallBack, FailedUpdateIsLoggedAndTheGetStillSucceeds) {
  // An update that throws srvPropEx is logged, yet get does not throw and the value is stored.
  desc.failUpdate = true;
  std::string out;
  EXPECT_NO_THROW(out = printed([this] { desc.answer().get(); }));
  EXPECT_THAT(out, HasSubstr(") dpeAnswer::hotLinkCallBack - property gone\n"));
  EXPECT_EQ(numHolder.pInt[0], 7);
}

TEST_F(DpeAnswerCallBack, AddingAMissingElementChangesNothing) {
  // add of an unknown element throws, and the two existing records stay as they were.
  EXPECT_EQ(failureOf([this] { desc.answer().add("Mgr.none", &numHolder); }), "Mgr.none doesn't exist");
  desc.answer().get();
  EXPECT_EQ(desc.answer().modified.size(), 2u);
}

}  // namespace
