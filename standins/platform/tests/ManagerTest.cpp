/*
 * Tests of the Manager's static calls against a scripted platform. Gets, sets, connects and
 * queries go to the platform, which records each request and queues its answer or hotlinks. Those
 * reach the answer object only when the test dispatches, on the dispatching thread. Recorder
 * objects collect what arrives, and Platform::script chooses how a request kind is treated. Where
 * a loop runs several cases, Platform::reset followed by SetUp rebuilds the fixture so that one
 * case's scripts, connections and requests do not leak into the next.
 */
#include "Manager.hxx"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "DpIdValueList.hxx"
#include "DynVar.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "PlatformFixture.hxx"
#include "TextVar.hxx"
#include "TimeVar.hxx"

namespace {

TEST_F(ManagerCalls, AnswersArriveOnlyInsideDispatchOnTheCallingThread) {
  Recorder recorder;
  DpIdentList ids;
  ids.append(numValue);
  // Three identifiers give three error entries but only two items. The unknown one is reported as
  // DP_WRITE_NO_ELEMENT and carries no value, so values[0] and values[1] belong to numValue and
  // text.
  ids.append(DpIdentifier());  // unknown: an error group of its own
  ids.append(text);
  ASSERT_TRUE(Manager::dpGet(ids, Manager::eventId, &recorder, false));
  EXPECT_TRUE(recorder.answers.empty());

  dispatchOnce();
  ASSERT_EQ(recorder.answers.size(), 1u);
  const Received& answer = recorder.answers[0];
  EXPECT_EQ(answer.thread, std::this_thread::get_id());
  EXPECT_EQ(answer.answerOn, DP_MSG_SIMPLE_REQUEST);
  EXPECT_EQ(answer.errors, (std::vector<int32_t>{0, DP_WRITE_NO_ELEMENT, 0}));
  ASSERT_EQ(answer.ids.size(), 2u);
  EXPECT_EQ(answer.ids[0], numValue);  // the identifier as asked
  EXPECT_EQ(*answer.values[0], IntegerVar(0));
  EXPECT_EQ(*answer.values[1], TextVar(""));

  // A delivered answer is not repeated by a later dispatch.
  dispatchOnce();
  EXPECT_EQ(recorder.answers.size(), 1u);
}

TEST_F(ManagerCalls, ScriptedReactions) {
  struct Case {
    const char* name;
    DpReaction reaction;
    bool accepted, written;
    size_t answers;
    int32_t error;
  };
  // accepted is dpSet's return value, written is whether the store changed, and answers counts
  // what arrives within 100 dispatches. "silence" writes but never answers, while "error" answers
  // with its code and leaves the store at 0.
  const Case cases[] = {
      {"deliver", DpReaction::deliver(), true, true, 1, 0},
      {"refuse", DpReaction::refuse(), false, false, 0, 0},
      {"error", DpReaction::error(42, "scripted"), true, false, 1, 42},
      {"silence", DpReaction::silence(), true, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh fixture, so requests().at(0) is this case's set.
    Platform::reset();
    SetUp();
    Recorder recorder;
    Platform::script(DpRequestKind::Set, c.reaction);
    EXPECT_EQ(Manager::dpSet(numValue, IntegerVar(5), Manager::eventId, &recorder, false), c.accepted);
    EXPECT_EQ(intAt(num), c.written ? 5 : 0);
    // Many dispatches show that a silenced or refused request stays unanswered rather than
    // arriving late.
    for (int i = 0; i < 100; ++i) dispatchOnce();
    ASSERT_EQ(recorder.answers.size(), c.answers);
    if (c.answers) {
      EXPECT_EQ(recorder.answers[0].errors, std::vector<int32_t>{c.error});
    }
    EXPECT_EQ(Platform::requests().at(0).accepted, c.accepted);
  }
}

TEST_F(ManagerCalls, DelayedAnswerComesWhenItsTimeHasPassed) {
  Recorder recorder;
  // The answer falls due 50 ms after the request. dispatch(0, 30000) waits 30 ms, which is short
  // of that. dispatch(1, 0) may wait up to a second, but returns at 50 ms, when the answer is due.
  Platform::script(DpRequestKind::Get, DpReaction::deliver(50));
  const int64_t start = PlatformClock::nowMs();
  ASSERT_TRUE(Manager::dpGet(numValue, Manager::eventId, &recorder, false));
  Manager::dispatch(0, 30000);
  EXPECT_TRUE(recorder.answers.empty());
  EXPECT_EQ(PlatformClock::nowMs() - start, 30);
  Manager::dispatch(1, 0);  // wakes for the answer, not after the whole second
  EXPECT_EQ(recorder.answers.size(), 1u);
  EXPECT_EQ(PlatformClock::nowMs() - start, 50);
}

TEST_F(ManagerCalls, PlatformDeletesTheAnswerObjectsItWasGiven) {
  bool delivered = false;
  // Passing true hands the Recorder to the platform. Its flag turns true when the platform deletes
  // it, which here happens right after delivery.
  ASSERT_TRUE(Manager::dpGet(numValue, Manager::eventId, new Recorder(&delivered), true));
  dispatchOnce();
  EXPECT_TRUE(delivered);

  bool refused = false;
  auto kept = std::make_unique<Recorder>(&refused);
  // A refused request does not take the object, even though ownership was offered.
  Platform::script(DpRequestKind::Set, DpReaction::refuse());
  EXPECT_FALSE(Manager::dpSet(numValue, IntegerVar(1), Manager::eventId, kept.get(), true));
  dispatchOnce();
  EXPECT_FALSE(refused);  // the caller still owns it
  kept.reset();

  bool silent = false;
  // A silenced request keeps its object until Platform::reset deletes it.
  Platform::script(DpRequestKind::Get, DpReaction::silence());
  ASSERT_TRUE(Manager::dpGet(numValue, Manager::eventId, new Recorder(&silent), true));
  dispatchOnce();
  EXPECT_FALSE(silent);
  Platform::reset();
  EXPECT_TRUE(silent);
}

TEST_F(ManagerCalls, DeletedAnswerObjectIsForgotten) {
  auto recorder = std::make_unique<Recorder>();
  DpIdentList ids;
  ids.append(numValue);
  ASSERT_TRUE(Manager::dpConnect(ids, Manager::eventId, recorder.get(), false));
  ASSERT_TRUE(Manager::dpGet(numValue, Manager::eventId, recorder.get(), false));
  Platform::writeAsOtherManager("Mgr.Settings.man_Num", IntegerVar(3));
  // Deleting the object drops both its pending get answer and the hotlink queued for its
  // connection.
  recorder.reset();
  EXPECT_EQ(Platform::pendingDeliveries(), 0u);
  dispatchOnce();  // ASan: nothing calls into the freed object
}

TEST_F(ManagerCalls, HotlinksCarryTheWholeConnection) {
  Recorder recorder;
  DpIdentList ids;
  ids.append(numTime);
  ids.append(numValue);
  ASSERT_TRUE(Manager::dpConnect(ids, Manager::eventId, &recorder, true));
  dispatchOnce();
  ASSERT_EQ(recorder.answers.size(), 1u);
  EXPECT_EQ(recorder.answers[0].answerOn, DP_MSG_CONNECT);
  EXPECT_EQ(recorder.answers[0].ids.size(), 2u);  // asked with values

  // Advancing the clock makes the hotlink's time value differ from the connect-time value, so it
  // can be checked against now().
  PlatformClock::advance(500);
  // The float 7.9 is stored in the integer element as 7.
  Platform::writeAsOtherManager("Mgr.Settings.man_Num", FloatVar(7.9));  // converted to the element's type
  EXPECT_TRUE(recorder.hotlinks.empty());
  // A change to an element outside the connection adds no hotlink, so one hotlink arrives, not
  // two.
  Platform::writeAsOtherManager("Mgr.Settings.man_Text", TextVar("not connected"));
  dispatchOnce();
  ASSERT_EQ(recorder.hotlinks.size(), 1u);
  const Received& hotlink = recorder.hotlinks[0];
  ASSERT_EQ(hotlink.ids, (std::vector<DpIdentifier>{numTime, numValue}));
  EXPECT_EQ(*hotlink.values[0], PlatformClock::now());
  EXPECT_EQ(*hotlink.values[1], IntegerVar(7));

  // Own sets reach the connection too; a disconnected one gets nothing more.
  ASSERT_TRUE(Manager::dpSetTimed(TimeVar(10, 5), numValue, IntegerVar(8)));
  dispatchOnce();
  ASSERT_EQ(recorder.hotlinks.size(), 2u);
  EXPECT_EQ(*recorder.hotlinks[1].values[0], TimeVar(10, 5));
  ASSERT_TRUE(Manager::dpDisconnect(ids, &recorder, Manager::eventId));
  Platform::writeAsOtherManager("Mgr.Settings.man_Num", IntegerVar(9));
  dispatchOnce();
  EXPECT_EQ(recorder.hotlinks.size(), 2u);
}

TEST_F(ManagerCalls, ChangeOfOneOfTwoConnectedElementsSendsOneHotlinkWithBoth) {
  // The text is written before connecting, so the hotlink below must read it from the store rather
  // than from the write.
  Platform::writeAsOtherManager("Mgr.Settings.man_Text", TextVar("kept"));
  Recorder recorder;
  DpIdentList ids;
  ids.append(numValue);
  ids.append(text);
  ASSERT_TRUE(Manager::dpConnect(ids, Manager::eventId, &recorder, false));
  dispatchOnce();
  Platform::writeAsOtherManager("Mgr.Settings.man_Num", IntegerVar(3));
  // One write queues a single delivery for the connection, and it carries every connected element.
  EXPECT_EQ(Platform::pendingDeliveries(), 1u);
  dispatchOnce();
  ASSERT_EQ(recorder.hotlinks.size(), 1u);
  ASSERT_EQ(recorder.hotlinks[0].ids, (std::vector<DpIdentifier>{numValue, text}));
  EXPECT_EQ(*recorder.hotlinks[0].values[0], IntegerVar(3));
  EXPECT_EQ(*recorder.hotlinks[0].values[1], TextVar("kept"));
}

// A write's hotlinks go out one per connection that holds a written element, in the order
// the connections were made, whichever element each holds and whatever ended before.
TEST_F(ManagerCalls, HotlinksGoToTheConnectionsOfTheWrittenElementsInTheOrderMade) {
  std::vector<std::string> reached;
  struct Named : HotLinkWaitForAnswer {
    Named(std::vector<std::string>& reached, const char* name) : reached(reached), name(name) {}
    void hotLinkCallBack(DpHLGroup&) override { reached.push_back(name); }
    std::vector<std::string>& reached;
    const char* name;
  };
  const auto connect = [](Named& named, std::vector<DpIdentifier> ids) {
    DpIdentList list;
    for (const DpIdentifier& id : ids) list.append(id);
    ASSERT_TRUE(Manager::dpConnect(list, Manager::eventId, &named, false));
  };
  // Sets the listed elements in one list set: `text` gets a text value and every other element the
  // integer 1. The helper then dispatches once and returns the names reached, in order.
  const auto written = [this, &reached](std::vector<DpIdentifier> ids) {
    DpIdValueList values;
    const TextVar textValue("x");
    const IntegerVar numberValue(1);
    for (const DpIdentifier& id : ids) {
      values.appendItem(id, id == text ? static_cast<const Variable*>(&textValue) : &numberValue);
    }
    reached.clear();
    EXPECT_TRUE(Manager::dpSet(values));
    dispatchOnce();
    return reached;
  };
  auto a = std::make_unique<Named>(reached, "a");
  Named b(reached, "b"), c(reached, "c"), d(reached, "d"), e(reached, "e");
  // Writing num reaches a and c, whose elements numValue and numTime lie under num.
  connect(*a, {numValue});
  connect(b, {text, num});
  connect(c, {numTime});
  connect(d, {text});
  dispatchOnce();
  // Each connection is reached once, in connection order, even though b holds both written
  // elements.
  EXPECT_EQ(written({text, num}), (std::vector<std::string>{"a", "b", "c", "d"}));

  // As named: `num` leaves b, which keeps `text`; numValue is no `num` and stays with a until it goes.
  DpIdentList gone;
  gone.append(num);
  ASSERT_TRUE(Manager::dpDisconnect(gone, &b, Manager::eventId));
  // a never held num itself, so this disconnect leaves its numValue connection in place.
  ASSERT_TRUE(Manager::dpDisconnect(gone, a.get(), Manager::eventId));
  EXPECT_EQ(written({num}), (std::vector<std::string>{"a", "c"}));
  // Deleting a removes its connection, so it is not reached again.
  a.reset();
  connect(e, {num});
  connect(b, {numValue});
  dispatchOnce();
  // b's new numValue connection was made after e, so b comes last.
  EXPECT_EQ(written({num}), (std::vector<std::string>{"c", "e", "b"}));
  // b's first connection, {text}, predates d.
  EXPECT_EQ(written({text}), (std::vector<std::string>{"b", "d"}));

  // b's first connection ends, its later one stays; then that one too.
  DpIdentList first;
  first.append(text);
  ASSERT_TRUE(Manager::dpDisconnect(first, &b, Manager::eventId));
  // Only b's later connection remains, so b now follows e.
  EXPECT_EQ(written({text, num}), (std::vector<std::string>{"c", "d", "e", "b"}));
  DpIdentList later;
  later.append(numValue);
  ASSERT_TRUE(Manager::dpDisconnect(later, &b, Manager::eventId));
  EXPECT_EQ(written({text, num}), (std::vector<std::string>{"c", "d", "e"}));
  // With no connection left, b is not a valid hotlink target.
  EXPECT_THROW(Platform::injectHotlink(&b, DpHLGroup()), std::invalid_argument);
}

TEST_F(ManagerCalls, CallbackThatWritesLeavesItsHotlinkToTheNextDispatch) {
  // The callback writes the element it is connected to. If that write's hotlink were delivered in
  // the same dispatch, every callback would trigger another without end. Instead, one hotlink
  // arrives per dispatch.
  struct Echo : Recorder {
    explicit Echo(const DpIdentifier& id) : id(id) {}
    void hotLinkCallBack(DpHLGroup& group) override {
      Recorder::hotLinkCallBack(group);
      Manager::dpSet(id, IntegerVar(static_cast<int32_t>(hotlinks.size())));
    }
    DpIdentifier id;
  } echo(numValue);
  DpIdentList ids;
  ids.append(numValue);
  ASSERT_TRUE(Manager::dpConnect(ids, Manager::eventId, &echo, false));
  Platform::writeAsOtherManager("Mgr.Settings.man_Num", IntegerVar(100));
  dispatchOnce();
  EXPECT_EQ(echo.hotlinks.size(), 1u);
  dispatchOnce();
  EXPECT_EQ(echo.hotlinks.size(), 2u);
}

TEST_F(ManagerCalls, ListSetIsAllOrNothing) {
  Recorder recorder;
  DpIdValueList values;
  const IntegerVar five(5);
  const TextVar notANumber("x");
  values.appendItem(numValue, &five);
  // The second item is text for an integer element, so the whole list is rejected. The answer has
  // one error, and the valid 5 is not written either.
  values.appendItem(numValue, &notANumber);
  ASSERT_TRUE(Manager::dpSet(values, Manager::eventId, &recorder, false));
  dispatchOnce();
  ASSERT_EQ(recorder.answers.size(), 1u);
  EXPECT_EQ(recorder.answers[0].answerOn, DP_MSG_COMPLEX_VC);
  EXPECT_EQ(recorder.answers[0].errors, std::vector<int32_t>{DP_WRITE_WRONG_TYPE});
  EXPECT_EQ(intAt(num), 0);

  // The recorded request keeps every sent value, including the rejected one.
  const DpRequest sent = Platform::requests().at(0);
  EXPECT_EQ(sent.kind, DpRequestKind::Set);
  EXPECT_EQ(*sent.values.at(1), notANumber);
}

TEST_F(ManagerCalls, SingleSetThatDoesNotFitIsAnsweredWithItsErrorAndChangesNothing) {
  struct Case {
    const char* what;
    const DpIdentifier* id;
    std::shared_ptr<Variable> value;
    int32_t error;
  };
  const Case cases[] = {
      {"text into an integer", &numValue, std::make_shared<TextVar>("x"), DP_WRITE_WRONG_TYPE},
      {"the source time", &numTime, std::make_shared<TimeVar>(5, 0), DP_WRITE_NOT_A_VALUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder connection, recorder;
    DpIdentList ids;
    ids.append(num);
    // The connection shows that a refused set sends no hotlink.
    ASSERT_TRUE(Manager::dpConnect(ids, Manager::eventId, &connection, false));
    dispatchOnce();
    ASSERT_TRUE(Manager::dpSet(*c.id, *c.value, Manager::eventId, &recorder, false));
    dispatchOnce();
    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_EQ(recorder.answers[0].errors, std::vector<int32_t>{c.error});
    EXPECT_EQ(intAt(num), 0);
    EXPECT_EQ(*Platform::store().read(numTime), TimeVar()) << "the element was not written";
    EXPECT_TRUE(connection.hotlinks.empty());
    Platform::reset();  // the next case starts without this case's connection
    SetUp();
  }
}

TEST_F(ManagerCalls, SetStampsWithThePlatformClock) {
  // A set without a time takes the platform clock, which reads TimeVar(1000, 0) at the start of
  // the test.
  ASSERT_TRUE(Manager::dpSet(numValue, IntegerVar(4)));
  EXPECT_EQ(intAt(num), 4);
  EXPECT_EQ(*Platform::store().read(numTime), TimeVar(1000, 0));
}

TEST_F(ManagerCalls, ConnectionStatesAdvanceInDispatch) {
  EXPECT_EQ(Manager::getManagerState(), STATE_INIT);
  // While the connection is held, dispatch leaves the state at STATE_INIT. Once released, the
  // state reaches STATE_ADJUST, and after connectToEvent it reaches STATE_RUNNING. Each step
  // happens only inside dispatch.
  Platform::holdConnection(true);
  Manager::connectToData(3);
  dispatchOnce();
  EXPECT_EQ(Manager::getManagerState(), STATE_INIT);
  Platform::holdConnection(false);
  dispatchOnce();
  EXPECT_EQ(Manager::getManagerState(), STATE_ADJUST);
  Manager::connectToEvent();
  dispatchOnce();
  EXPECT_EQ(Manager::getManagerState(), STATE_RUNNING);
}

TEST_F(ManagerCalls, QueriesAreAnsweredByTheAnswererElseByTheValueArchive) {
  Recorder recorder;
  // Sent before any answerer is set, this query is answered by the value archive, which reports it
  // as unreadable. The later query is echoed by the answerer, and both answers arrive in one
  // dispatch, in request order.
  ASSERT_TRUE(Manager::dpQuery("SELECT", &recorder, false));
  Platform::setQueryAnswerer([](const CharString& query, DpMsgAnswer& answer) {
    answer.appendGroup().appendItem(DpIdentifier(), std::make_unique<TextVar>(query).get());
  });
  ASSERT_TRUE(Manager::dpQuery("SELECT 2", &recorder, false));
  dispatchOnce();
  ASSERT_EQ(recorder.answers.size(), 2u);
  EXPECT_EQ(recorder.answers[0].errors, std::vector<int32_t>{Platform::ERROR_QUERY_UNREADABLE});
  EXPECT_EQ(recorder.answers[1].answerOn, DP_MSG_FILTER_REQUEST);
  EXPECT_EQ(*recorder.answers[1].values.at(0), TextVar("SELECT 2"));
}

// The exit handler throws this, so a termination returns control to the test instead of ending the
// process.
class Terminated : public std::exception {};

struct SignalledManager : Manager {
  SignalledManager() : Manager(ManagerIdentifier(API_MAN, 3)) {}
  // Every signal is recorded. Only SIGTERM goes on to the base handler, which ends through the
  // exit handler.
  void signalHandler(int sig) override {
    last = sig;
    if (sig == SIGTERM) Manager::signalHandler(sig);
  }
  int last = 0;
};

TEST_F(PlatformTest, SignalsReachTheManagerAndExitIsReplaceable) {
  int code = -1;
  Manager::setExitHandler([&code](int c) {
    code = c;
    throw Terminated();
  });
  SignalledManager manager;
  // The static entry routes the signal to the living manager. SIGINT is recorded and does not
  // exit, so code stays -1. SIGTERM calls the exit handler with 0.
  Manager::sigHdl(SIGINT);
  EXPECT_EQ(manager.last, SIGINT);
  EXPECT_EQ(code, -1);
  EXPECT_THROW(Manager::sigHdl(SIGTERM), Terminated);
  EXPECT_EQ(code, 0);
}

}  // namespace

TEST_F(ManagerCalls, ArraySonsAreTheItemsOfTheArrayValue) {
  DpStore& store = Platform::store();
  // Only the fixed array element counts as an array, and its son count equals the items in its
  // value, 3 here. A dynamic list holding the same items, a plain element and an empty identifier
  // all give false and 0.
  const DpIdentifier array = store.addElement("Mgr.Settings.man_Array", DPELEMENT_INTARRAY);
  DynVar sons(INTEGER_VAR);
  for (int32_t i = 0; i < 3; ++i) sons.append(IntegerVar(i));
  ASSERT_EQ(store.write(array, sons, TimeVar()), DP_WRITE_OK);
  const DpIdentifier list = store.addElement("Mgr.Settings.man_List", DPELEMENT_DYNINT);
  ASSERT_EQ(store.write(list, sons, TimeVar()), DP_WRITE_OK);

  EXPECT_TRUE(Manager::isArray(array));
  EXPECT_EQ(Manager::getNumberOfSons(array), 3u);
  for (const DpIdentifier& other : {list, num, DpIdentifier()}) {
    EXPECT_FALSE(Manager::isArray(other));
    EXPECT_EQ(Manager::getNumberOfSons(other), 0u);
  }
}
