// The request state, the waits on the toolkit's clock, and the answers of
// abandoned requests.
#include <memory>

#include "dpeAnswerFixture.h"

namespace {

class DpeAnswerWait : public DpeAnswerTest {};

TEST_F(DpeAnswerWait, ZeroTimeoutFailsAtOnceWithoutDispatching) {
  RecordingAnswer answer;
  ASSERT_TRUE(Manager::dpGet(num, Manager::eventId, &answer, false));
  dpeAnswer::state(0);
  EXPECT_EQ(failureOf([] { dpeAnswer::dpe_wait(0); }), "dpGet/Set/Connect timeout");
  EXPECT_EQ(Platform::pendingDeliveries(), 1u);
  EXPECT_EQ(elapsedMs(), 0);
}

TEST_F(DpeAnswerWait, UnansweredRequestTimesOutAfterThirtySecondsAndLeavesStatePending) {
  Platform::script(DpRequestKind::Get, DpReaction::silence());
  EXPECT_EQ(failureOf([] { dpeAnswer::dpeGetIntValue("Mgr.num"); }),
            "dpeAnswer::dpeGetValue - dpGet/Set/Connect timeout");
  EXPECT_GE(elapsedMs(), 30000);
  EXPECT_LT(elapsedMs(), 30100);
  EXPECT_EQ(dpeAnswer::state(), 0);
}

TEST_F(DpeAnswerWait, GrDispatchServesThePlatformForTheGivenTime) {
  dpeAnswer::grDispatch(0);
  EXPECT_EQ(elapsedMs(), 0);

  RecordingAnswer late;
  Platform::script(DpRequestKind::Get, DpReaction::deliver(50));
  ASSERT_TRUE(Manager::dpGet(num, Manager::eventId, &late, false));
  dpeAnswer::grDispatch(100);
  EXPECT_GE(elapsedMs(), 100);
  EXPECT_LT(elapsedMs(), 110);
  EXPECT_EQ(Platform::pendingDeliveries(), 0u);
}

// A get of the description's one element whose answer comes after 40 s,
// long after its request has timed out.
class DpeAnswerLateAnswer : public DpeAnswerWait {
 protected:
  void SetUp() override {
    DpeAnswerWait::SetUp();
    desc.answer().add("Mgr.num", &holder);
  }

  void timeOutWithLateAnswer(const DpReaction& late) {
    Platform::script(DpRequestKind::Get, late);
    EXPECT_EQ(failureOf([this] { desc.answer().get(); }),
              "dpeAnswer::get - dpeAnswer::dpeGetDescValue - dpGet/Set/Connect timeout");
  }

  static DpReaction lateError() {
    return DpReaction::answer(
        [](const DpRequest&, DpMsgAnswer& answer) { answer.appendGroup(AnswerGroup(ErrClass(7, "gone"))); },
        40000);
  }

  int32_t value = 0;
  dpe_vars holder{3, &value, 1, true};
  RecordingDesc desc;
};

TEST_F(DpeAnswerLateAnswer, LateValueDoesNotCompleteTheNextRequestOnTheSameDescription) {
  timeOutWithLateAnswer(DpReaction::deliver(40000));
  write("Mgr.num", IntegerVar(8));
  Platform::script(DpRequestKind::Get, DpReaction::deliver(20000));
  desc.answer().get();
  EXPECT_EQ(value, 8);
  EXPECT_EQ(desc.updates, std::vector<bool>{false});
  EXPECT_EQ(Platform::pendingDeliveries(), 0u);
}

TEST_F(DpeAnswerLateAnswer, LateErrorDoesNotFailTheNextRequest) {
  timeOutWithLateAnswer(lateError());
  Platform::script(DpRequestKind::Get, DpReaction::deliver(20000));
  desc.answer().get();
  EXPECT_EQ(value, 7);
}

TEST_F(DpeAnswerLateAnswer, LateAnswerDoesNotCompleteARequestOfAnotherObject) {
  timeOutWithLateAnswer(DpReaction::deliver(40000));
  Platform::script(DpRequestKind::Get, DpReaction::silence());
  EXPECT_EQ(failureOf([] { dpeAnswer::dpeGetIntValue("Mgr.num"); }),
            "dpeAnswer::dpeGetValue - dpGet/Set/Connect timeout");
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(desc.updates.empty());
}

TEST_F(DpeAnswerLateAnswer, LateAnswerToATypedGetterIsDroppedAndTheObjectFreed) {
  Platform::script(DpRequestKind::Get, DpReaction::deliver(40000));
  EXPECT_EQ(failureOf([] { dpeAnswer::dpeGetIntValue("Mgr.num"); }),
            "dpeAnswer::dpeGetValue - dpGet/Set/Connect timeout");
  write("Mgr.num", IntegerVar(8));
  Platform::script(DpRequestKind::Get, DpReaction::deliver(20000));
  EXPECT_EQ(dpeAnswer::dpeGetIntValue("Mgr.num"), 8);
  EXPECT_EQ(Platform::pendingDeliveries(), 0u);
}

TEST_F(DpeAnswerLateAnswer, LateAnswersBetweenRequestsReachNoHolder) {
  timeOutWithLateAnswer(DpReaction::deliver(40000));
  auto gone = std::make_unique<dpe_vars>(3, nullptr, 0, false);
  Platform::script(DpRequestKind::Get, DpReaction::deliver(40000));
  EXPECT_EQ(failureOf([&] { dpeAnswer::dpeGetValue("Mgr.num", gone.get()); }),
            "dpeAnswer::dpeGetValue - dpGet/Set/Connect timeout");
  gone.reset();
  dpeAnswer::grDispatch(20000);
  EXPECT_EQ(Platform::pendingDeliveries(), 0u);
  EXPECT_EQ(value, 0);
  EXPECT_TRUE(desc.updates.empty());
}

}  // namespace
