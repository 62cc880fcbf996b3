// The request state, the waits on the toolkit's clock, and the answers of
// abandoned requests.
#include <gmock/gmock.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "ManClock.h"
#include "dpeAnswerFixture.h"

namespace {

using ::testing::HasSubstr;

class DpeAnswerWait : public DpeAnswerTest {};

// The toolkit's clock read from a wall clock that a time synchronisation sets
// back by ten minutes 100 ms into the test.
int64_t clockSetBack() {
  const int64_t now = PlatformClock::nowMs();
  return now - ManLogFixture::START_MS < 100 ? now : now - 600000;
}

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

  int32_t value = 0;
  dpe_vars holder(3, &value, 1, true);
  RecordingAnswer late("Mgr.num", &holder);
  Platform::script(DpRequestKind::Get, DpReaction::deliver(50));
  ASSERT_TRUE(Manager::dpGet(num, Manager::eventId, &late, false));
  dpeAnswer::grDispatch(100);
  EXPECT_GE(elapsedMs(), 100);
  EXPECT_LT(elapsedMs(), 110);
  EXPECT_EQ(Platform::pendingDeliveries(), 0u);
}

TEST_F(DpeAnswerWait, WaitsLastTheirTimeWhenTheClockIsSetBack) {
  struct Case {
    const char* name;
    std::function<void()> wait;
    int64_t ms;
  };
  const std::vector<Case> cases = {
      {"dpe_wait",
       [] {
         Platform::script(DpRequestKind::Get, DpReaction::silence());
         EXPECT_EQ(failureOf([] { dpeAnswer::dpeGetIntValue("Mgr.num"); }),
                   "dpeAnswer::dpeGetValue - dpGet/Set/Connect timeout");
       },
       30000},
      {"grDispatch", [] { dpeAnswer::grDispatch(1000); }, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManTestHooks::useVirtualClock(START_MS);
    ManClock::bind(&clockSetBack);
    c.wait();
    EXPECT_GE(elapsedMs(), c.ms);
    EXPECT_LT(elapsedMs(), c.ms + 100);
  }
}

// The request pattern as a manager writes it itself: the state, a request
// sent with an answer object, the wait.
TEST_F(DpeAnswerWait, RequestSentWithAnAnswerObjectCompletesTheWait) {
  struct Case {
    const char* name;
    std::function<bool(dpeAnswer*)> send;
    int32_t stored;
  };
  const IntegerVar twelve(12);
  const std::vector<Case> cases = {
      {"get", [this](dpeAnswer* answer) { return Manager::dpGet(num, Manager::eventId, answer, false); }, 7},
      {"set", [&](dpeAnswer* answer) { return Manager::dpSet(num, twelve, Manager::eventId, answer, false); },
       12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t value = 0;
    dpe_vars holder(3, &value, 1, true);
    dpeAnswer answer("Mgr.num", &holder);
    const int64_t start = elapsedMs();
    dpeAnswer::state(0);
    ASSERT_TRUE(c.send(&answer));
    EXPECT_NO_THROW(dpeAnswer::dpe_wait(30000));
    EXPECT_EQ(dpeAnswer::state(), 1);
    EXPECT_LT(elapsedMs() - start, 100);
    EXPECT_EQ(value == 0 ? stored<IntegerVar>("Mgr.num").getValue() : value, c.stored);
  }
}

// The toolkit's get of an element, and the same get as a manager writes it
// with an answer object of its own.
int32_t toolkitGet() {
  return dpeAnswer::dpeGetIntValue("Mgr.num");
}

// The request pattern: the state, a get of the element sent with `answer`, the
// wait; false when the platform refused the get.
bool requestPatternGet(dpeAnswer& answer) {
  DpIdentifier id;
  dpeAnswer::dpeExists("Mgr.num", id);
  dpeAnswer::state(0);
  if (!Manager::dpGet(id, Manager::eventId, &answer, false)) return false;
  dpeAnswer::dpe_wait(30000);
  return true;
}

int32_t requestPatternGet() {
  int32_t value = 0;
  dpe_vars holder(3, &value, 1, true);
  dpeAnswer answer("Mgr.num", &holder);
  EXPECT_TRUE(requestPatternGet(answer));
  return value;
}

// The toolkit's set of the text element, and the same set as a manager writes
// it with an answer object of its own.
void toolkitSet() {
  dpeAnswer::dpeSetValue("Mgr.text", "seen");
}

void requestPatternSet() {
  DpIdentifier id;
  dpeAnswer::dpeExists("Mgr.text", id);
  dpeAnswer answer;
  dpeAnswer::state(0);
  ASSERT_TRUE(Manager::dpSet(id, TextVar("seen"), Manager::eventId, &answer, false));
  dpeAnswer::dpe_wait(30000);
}

// A request made from a hotlink's update while a get waits: each ends on its
// own answer, whether the get's comes after the inner request has ended or
// while the inner request waits. Two waits of the request pattern take their
// answers in the order the platform answers.
TEST_F(DpeAnswerWait, RequestFromAnUpdateLeavesTheWaitingGetItsOwnAnswer) {
  struct Case {
    const char* name;
    int32_t (*get)();
    void (*inner)();
    int64_t getAnswerMs;
    int64_t innerAnswerMs;
    int64_t waited;
  };
  const std::vector<Case> cases = {
      {"get answered after the inner request", &toolkitGet, &toolkitSet, 1000, 100, 1000},
      {"get answered while the inner request waits", &toolkitGet, &toolkitSet, 50, 200, 200},
      {"request pattern answered after the inner request", &requestPatternGet, &toolkitSet, 1000, 100, 1000},
      {"request pattern answered while the inner request waits", &requestPatternGet, &toolkitSet, 50, 200,
       200},
      {"request pattern answered while the inner request pattern waits", &requestPatternGet,
       &requestPatternSet, 50, 200, 200},
      {"request pattern and the inner request pattern answered at once", &requestPatternGet,
       &requestPatternSet, 0, 0, 0},
  };
  write("Mgr.num", IntegerVar(42));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double level = 0;
    dpe_vars levelHolder(7, &level, 1, true);
    RecordingDesc watcher;
    watcher.answer().add("Mgr.level", &levelHolder);
    watcher.answer().connect();
    int64_t innerWaited = -1;
    watcher.onUpdate = [&c, &innerWaited] {
      Platform::script(DpRequestKind::Set, DpReaction::deliver(c.innerAnswerMs));
      const int64_t innerStart = elapsedMs();
      c.inner();
      innerWaited = elapsedMs() - innerStart;
    };
    Platform::writeAsOtherManager("Mgr.level", FloatVar(1.5));
    Platform::script(DpRequestKind::Get, DpReaction::deliver(c.getAnswerMs));
    const int64_t start = elapsedMs();
    EXPECT_EQ(c.get(), 42);
    EXPECT_GE(elapsedMs() - start, c.waited);
    EXPECT_LT(elapsedMs() - start, c.waited + 100);
    EXPECT_GE(innerWaited, c.innerAnswerMs);
    EXPECT_LT(innerWaited, c.innerAnswerMs + 100);
    EXPECT_EQ(dpeAnswer::state(), 1);
    EXPECT_EQ(watcher.updates, std::vector<bool>{true});
    EXPECT_STREQ(stored<TextVar>("Mgr.text").getValue(), "seen");
    watcher.answer().disconnect();
    write("Mgr.text", TextVar(""));
  }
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

  static DpReaction lateError() { return errorAfter(40000); }

  static DpReaction errorAfter(int64_t ms) {
    return DpReaction::answer(
        [](const DpRequest&, DpMsgAnswer& answer) { answer.appendGroup(AnswerGroup(ErrClass(7, "gone"))); },
        ms);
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

// Gets and sets of a description after one of them was never answered.
TEST_F(DpeAnswerLateAnswer, LostAnswerCostsOnlyItsOwnRequest) {
  struct Case {
    const char* name;
    DpRequestKind kind;
    std::function<void()> request;
  };
  const std::vector<Case> cases = {
      {"get", DpRequestKind::Get, [this] { desc.answer().get(); }},
      {"set of one record", DpRequestKind::Set, [this] { dpeAnswer::dpeSetDescValue(&desc, 0, -1); }},
      {"set of all records", DpRequestKind::Set, [this] { dpeAnswer::dpeSetDescValue(&desc); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Platform::script(c.kind, DpReaction::silence());
    EXPECT_THAT(failureOf(c.request), HasSubstr("dpGet/Set/Connect timeout"));
    const int64_t lost = elapsedMs();
    value = 9;
    EXPECT_NO_THROW(dpeAnswer::dpeSetDescValue(&desc, 0, -1));
    EXPECT_EQ(stored<IntegerVar>("Mgr.num").getValue(), 9);
    write("Mgr.num", IntegerVar(11));
    EXPECT_NO_THROW(desc.answer().get());
    EXPECT_EQ(value, 11);
    EXPECT_NO_THROW(desc.answer().connect());
    desc.answer().disconnect();
    EXPECT_LT(elapsedMs() - lost, 100);
  }
  // The lost requests' answer objects are still the platform's.
  EXPECT_TRUE(Platform::forgottenAnswerObjects().empty());
}

// A description dropped after one of its requests timed out: the request's
// answer object stays the platform's and is answered later, when the
// description, its answer object and its holders are gone.
TEST_F(DpeAnswerLateAnswer, LateAnswerAfterTheDescriptionIsGoneTouchesNothing) {
  struct Case {
    const char* name;
    DpRequestKind kind;
    std::function<void(RecordingDesc&)> request;
  };
  const std::vector<Case> cases = {
      {"get", DpRequestKind::Get, [](RecordingDesc& gone) { gone.answer().get(); }},
      {"set of one record", DpRequestKind::Set,
       [](RecordingDesc& gone) { dpeAnswer::dpeSetDescValue(&gone, 0, -1); }},
      {"set of all records", DpRequestKind::Set,
       [](RecordingDesc& gone) { dpeAnswer::dpeSetDescValue(&gone); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto goneValue = std::make_unique<int32_t>(3);
    auto goneHolder = std::make_unique<dpe_vars>(3, goneValue.get(), 1, true);
    auto gone = std::make_unique<RecordingDesc>();
    gone->answer().add("Mgr.num", goneHolder.get());
    Platform::script(c.kind, DpReaction::deliver(40000));
    EXPECT_THAT(failureOf([&] { c.request(*gone); }), HasSubstr("dpGet/Set/Connect timeout"));
    gone.reset();
    goneHolder.reset();
    goneValue.reset();
    dpeAnswer::grDispatch(20000);
    EXPECT_EQ(Platform::pendingDeliveries(), 0u);
    EXPECT_EQ(dpeAnswer::state(), 0);
  }
  EXPECT_TRUE(Platform::forgottenAnswerObjects().empty());
}

// Answers that reach the description's object itself while a get of the
// toolkit waits for its own.
TEST_F(DpeAnswerLateAnswer, AnswerToTheObjectItselfDoesNotCompleteAGet) {
  struct Case {
    const char* name;
    std::function<void()> send;
  };
  const std::vector<Case> cases = {
      {"the caller's own get",
       [this] { ASSERT_TRUE(Manager::dpGet(num, Manager::eventId, &desc.answer(), false)); }},
      {"a connect's late answer",
       [this] {
         Platform::script(DpRequestKind::Connect, DpReaction::deliver(40000));
         EXPECT_EQ(failureOf([this] { desc.answer().connect(); }),
                   "dpeAnswer::connect - dpGet/Set/Connect timeout");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.send();
    Platform::script(DpRequestKind::Get, DpReaction::silence());
    EXPECT_EQ(failureOf([this] { desc.answer().get(); }),
              "dpeAnswer::get - dpeAnswer::dpeGetDescValue - dpGet/Set/Connect timeout");
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(desc.updates.empty());
  }
}

// The request pattern as a manager writes it, after a connect of the
// description gave up: the connect's late answer, at 40 s, falls into the wait
// and does not end it, whether the get goes out with an answer object of the
// caller's or with the description's object itself.
TEST_F(DpeAnswerLateAnswer, ConnectThatGaveUpDoesNotEndAWaitOfTheRequestPattern) {
  struct Case {
    const char* name;
    DpReaction connect;
    bool withTheDescriptionsObject;
    DpReaction get;
    const char* failure;
    int64_t waited;
    int32_t value;
  };
  const std::vector<Case> cases = {
      {"caller's object answered after 15 s", DpReaction::deliver(40000), false, DpReaction::deliver(15000),
       "<no failure>", 15000, 7},
      {"caller's object not answered", DpReaction::deliver(40000), false, DpReaction::silence(),
       "dpGet/Set/Connect timeout", 30000, 0},
      {"description's object answered after 15 s", DpReaction::deliver(40000), true,
       DpReaction::deliver(15000), "<no failure>", 15000, 7},
      {"description's object after a refused connect", DpReaction::refuse(), true, DpReaction::deliver(),
       "<no failure>", 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Platform::script(DpRequestKind::Connect, c.connect);
    EXPECT_EQ(failureOf([this] { desc.answer().connect(); }),
              "dpeAnswer::connect - dpGet/Set/Connect timeout");
    value = 0;
    int32_t callers = 0;
    dpe_vars callersHolder(3, &callers, 1, true);
    dpeAnswer callersAnswer("Mgr.num", &callersHolder);
    dpeAnswer& answer = c.withTheDescriptionsObject ? desc.answer() : callersAnswer;
    const int32_t& got = c.withTheDescriptionsObject ? value : callers;
    Platform::script(DpRequestKind::Get, c.get);
    const int64_t start = elapsedMs();
    dpeAnswer::state(0);
    ASSERT_TRUE(Manager::dpGet(num, Manager::eventId, &answer, false));
    EXPECT_EQ(failureOf([] { dpeAnswer::dpe_wait(30000); }), c.failure);
    EXPECT_GE(elapsedMs() - start, c.waited);
    EXPECT_LT(elapsedMs() - start, c.waited + 100);
    EXPECT_EQ(got, c.value);
    desc.answer().disconnect();
  }
}

// An answer object that runs `then` when its answer comes.
class RunsOnAnswer : public WaitForAnswer {
 public:
  explicit RunsOnAnswer(std::function<void()> then) : m_Then(std::move(then)) {}
  void callBack(DpMsgAnswer&) override { m_Then(); }

 private:
  std::function<void()> m_Then;
};

// A description of the element, with a holder of its own.
struct NumDesc {
  NumDesc() { desc.answer().add("Mgr.num", &holder); }

  int32_t value = 0;
  dpe_vars holder{3, &value, 1, true};
  RecordingDesc desc;
};

// Answers out of turn: a connect's late answer while the object's next connect
// waits, the answer after a connect that was never answered, and a request
// made from a callback that runs after the waited answer came in the same
// dispatch. Each request ends on its own answer, when that comes.
TEST_F(DpeAnswerLateAnswer, RequestEndsOnItsOwnAnswerOnly) {
  struct Case {
    const char* name;
    std::function<void(NumDesc&)> stage;
    std::function<void(NumDesc&)> request;
    const char* failure;
    int64_t waited;
  };
  const auto connectThatGivesUp = [](const DpReaction& late) {
    return [late](NumDesc& d) {
      Platform::script(DpRequestKind::Connect, late);
      EXPECT_EQ(failureOf([&] { d.desc.answer().connect(); }),
                "dpeAnswer::connect - dpGet/Set/Connect timeout");
    };
  };
  const auto connectAnswered = [](const DpReaction& answer) {
    return [answer](NumDesc& d) {
      Platform::script(DpRequestKind::Connect, answer);
      d.desc.answer().connect();
    };
  };
  // The description is connected; a change of its element reaches its update
  // in the get's first dispatch, which sends a request whose answer comes
  // right after the get's, at 1 s; that answer's callback runs `inner`.
  const auto fromCallbackAfterTheGetsAnswer = [](int32_t (*get)(), std::function<void()> inner) {
    return [get, inner](NumDesc& d) {
      RunsOnAnswer then(inner);
      d.desc.onUpdate = [&then] {
        DpIdentifier id;
        dpeAnswer::dpeExists("Mgr.text", id);
        Platform::script(DpRequestKind::Get, DpReaction::deliver(1000));
        EXPECT_TRUE(Manager::dpGet(id, Manager::eventId, &then, false));
      };
      Platform::writeAsOtherManager("Mgr.num", IntegerVar(42));
      Platform::script(DpRequestKind::Get, DpReaction::deliver(1000));
      EXPECT_EQ(get(), 42);
      d.desc.onUpdate = nullptr;
    };
  };
  const auto connect = [](NumDesc& d) { d.desc.answer().connect(); };
  // The connected description's update, at a change of its element in the
  // connect's first dispatch, connects it again; the outer connect is
  // answered after 100 ms, the inner one after 500 ms.
  const auto connectAgainFromTheUpdate = [](NumDesc& d) {
    bool again = true;
    d.desc.onUpdate = [&d, &again] {
      if (!again) return;
      again = false;
      Platform::script(DpRequestKind::Connect, DpReaction::deliver(500));
      EXPECT_EQ(failureOf([&d] { d.desc.answer().connect(); }), "<no failure>");
    };
    Platform::writeAsOtherManager("Mgr.num", IntegerVar(42));
    Platform::script(DpRequestKind::Connect, DpReaction::deliver(100));
    d.desc.answer().connect();
    EXPECT_FALSE(again);
    d.desc.onUpdate = nullptr;
  };
  const auto patternGet = [] { EXPECT_EQ(requestPatternGet(), 42); };
  const auto refusedPatternGet = [] {
    Platform::script(DpRequestKind::Get, DpReaction::refuse());
    dpeAnswer answer;
    EXPECT_FALSE(requestPatternGet(answer));
  };
  const auto toolkitSet = [] { dpeAnswer::dpeSetValue("Mgr.text", "seen"); };
  const std::vector<Case> cases = {
      {"late success of a connect, the next one answered with an error",
       connectThatGivesUp(DpReaction::deliver(40000)), connectAnswered(errorAfter(15000)),
       "dpeAnswer::connect - dpGet/Set/Connect failure", 15000},
      {"late error of a connect, the next one answered with success", connectThatGivesUp(errorAfter(40000)),
       connectAnswered(DpReaction::deliver(15000)), "<no failure>", 15000},
      {"a connect never answered, then the request pattern with the description's object",
       connectThatGivesUp(DpReaction::silence()),
       [](NumDesc& d) {
         EXPECT_TRUE(requestPatternGet(d.desc.answer()));
         EXPECT_EQ(d.value, 7);
       },
       "<no failure>", 0},
      {"the request pattern in a callback during the toolkit's get", connect,
       fromCallbackAfterTheGetsAnswer(&toolkitGet, patternGet), "<no failure>", 1000},
      {"the request pattern in a callback during the request pattern's get", connect,
       fromCallbackAfterTheGetsAnswer(&requestPatternGet, patternGet), "<no failure>", 1000},
      {"a refused request pattern in a callback during the toolkit's get", connect,
       fromCallbackAfterTheGetsAnswer(&toolkitGet, refusedPatternGet), "<no failure>", 1000},
      {"the toolkit's set in a callback during the toolkit's get", connect,
       fromCallbackAfterTheGetsAnswer(&toolkitGet, toolkitSet), "<no failure>", 1000},
      {"a connect of the same object in a callback during its connect", connect, connectAgainFromTheUpdate,
       "<no failure>", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write("Mgr.num", IntegerVar(7));
    NumDesc d;
    c.stage(d);
    const int64_t start = elapsedMs();
    EXPECT_EQ(failureOf([&] { c.request(d); }), c.failure);
    EXPECT_GE(elapsedMs() - start, c.waited);
    EXPECT_LT(elapsedMs() - start, c.waited + 100);
    d.desc.answer().disconnect();
  }
}

// A connect waits for its own object's answer: the late connect answer of
// another object does not complete it.
TEST_F(DpeAnswerLateAnswer, LateConnectAnswerOfAnotherObjectDoesNotCompleteAConnect) {
  Platform::script(DpRequestKind::Connect, DpReaction::deliver(40000));
  EXPECT_EQ(failureOf([this] { desc.answer().connect(); }), "dpeAnswer::connect - dpGet/Set/Connect timeout");
  int32_t otherValue = 0;
  dpe_vars otherHolder(3, &otherValue, 1, true);
  RecordingDesc other;
  other.answer().add("Mgr.num", &otherHolder);
  Platform::script(DpRequestKind::Connect, DpReaction::silence());
  EXPECT_EQ(failureOf([&] { other.answer().connect(); }), "dpeAnswer::connect - dpGet/Set/Connect timeout");
}

}  // namespace
