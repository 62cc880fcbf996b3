/*
 * Tests of the platform's test controls: scripted reactions, injected hotlinks, records of deleted
 * answer objects, reset, the bounded request record, switching recording off, values set per
 * element, and forced element-type failures. Each test uses the ManagerCalls fixture, which gives
 * a fresh platform on a virtual clock with one number and one text element. Requests go through
 * Manager, and their answers and hotlinks reach Recorder objects only when dispatch runs. Tests
 * that loop over cases call SetUp() at the start of each case, so platform, scripts and store
 * start empty every time.
 */
#include "Platform.hxx"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "DpIdValueList.hxx"
#include "IntegerVar.hxx"
#include "PlatformFixture.hxx"
#include "TextVar.hxx"

namespace {

using PlatformControls = ManagerCalls;

// Each case sends one request kind that has a scripted answer. The answer is built instead of the
// request being carried out: the store keeps 0 and no connection is made. What arrives is the two
// built groups, with the message type that kind is answered on.
TEST_F(PlatformControls, ScriptedAnswerCarriesOutNothingAndDeliversWhatWasBuilt) {
  struct Case {
    const char* name;
    DpRequestKind kind;
    DpMsgType answerOn;
    std::function<bool(Recorder&)> send;
  };
  const Case cases[] = {
      {"get", DpRequestKind::Get, DP_MSG_SIMPLE_REQUEST,
       [this](Recorder& r) { return Manager::dpGet(numValue, Manager::eventId, &r, false); }},
      {"set", DpRequestKind::Set, DP_MSG_COMPLEX_VC,
       [this](Recorder& r) { return Manager::dpSet(numValue, IntegerVar(5), Manager::eventId, &r, false); }},
      {"timed set", DpRequestKind::Set, DP_MSG_COMPLEX_VC,
       [this](Recorder& r) {
         return Manager::dpSetTimed(TimeVar(7, 0), numValue, IntegerVar(5), Manager::eventId, &r, false);
       }},
      {"connect", DpRequestKind::Connect, DP_MSG_CONNECT,
       [this](Recorder& r) {
         DpIdentList ids;
         ids.append(numValue);
         return Manager::dpConnect(ids, Manager::eventId, &r, true);
       }},
      {"query", DpRequestKind::Query, DP_MSG_FILTER_REQUEST,
       [](Recorder& r) { return Manager::dpQuery("SELECT", &r, false); }},
  };
  const TextVar staged("staged");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Recorder recorder;
    // No case uses Disconnect, so builtFor equals c.kind only if the reaction ran with this
    // request.
    DpRequestKind builtFor = DpRequestKind::Disconnect;
    // The reaction runs while the request is sent, as the check right after send shows, but what
    // it builds waits for the next dispatch.
    Platform::script(c.kind, DpReaction::answer([&](const DpRequest& request, DpMsgAnswer& answer) {
                       builtFor = request.kind;
                       answer.appendGroup(AnswerGroup(ErrClass(77, "staged error")));
                       answer.appendGroup().appendItem(text, &staged);  // an element nobody asked for
                     }));
    ASSERT_TRUE(c.send(recorder));
    EXPECT_EQ(builtFor, c.kind);
    EXPECT_TRUE(recorder.answers.empty());

    dispatchOnce();
    ASSERT_EQ(recorder.answers.size(), 1u);
    const Received& answer = recorder.answers[0];
    EXPECT_EQ(answer.answerOn, c.answerOn);
    // The first group carries ErrClass 77; the second has no error, which the Recorder records as
    // 0.
    EXPECT_EQ(answer.errors, (std::vector<int32_t>{77, 0}));
    ASSERT_EQ(answer.ids, std::vector<DpIdentifier>{text});
    EXPECT_EQ(*answer.values[0], staged);

    // Recorded, but nothing written and nothing connected.
    EXPECT_TRUE(Platform::requests().at(0).accepted);
    // The set cases would have written 5 here if the request had been carried out.
    EXPECT_EQ(intAt(num), 0);
    // Had the connect case made a connection, this write would queue a hotlink.
    Platform::writeAsOtherManager("Mgr.Settings.man_Num", IntegerVar(1));
    EXPECT_EQ(Platform::pendingDeliveries(), 0u);
  }
}

// The delay of 100 applies to the scripted get only, so the later get, served from the store, is
// answered first.
TEST_F(PlatformControls, DelayedScriptedAnswerArrivesAfterALaterRequestsAnswer) {
  Recorder recorder;
  const TextVar late("late");
  Platform::script(DpRequestKind::Get, DpReaction::answer(
                                           [&late](const DpRequest& request, DpMsgAnswer& answer) {
                                             answer.appendGroup().appendItem(request.ids.at(0), &late);
                                           },
                                           100));
  const int64_t start = PlatformClock::nowMs();
  ASSERT_TRUE(Manager::dpGet(text, Manager::eventId, &recorder, false));
  ASSERT_TRUE(Manager::dpGet(text, Manager::eventId, &recorder, false));
  // This dispatch delivers only what is due now: the second request's answer.
  dispatchOnce();
  ASSERT_EQ(recorder.answers.size(), 1u);
  EXPECT_EQ(*recorder.answers[0].values.at(0), TextVar(""));  // the second request's, from the store

  // On the virtual clock, waiting for the delayed answer advances time by exactly its 100 ms, as
  // the last check shows.
  Manager::dispatch(1, 0);
  ASSERT_EQ(recorder.answers.size(), 2u);
  EXPECT_EQ(*recorder.answers[1].values.at(0), late);
  EXPECT_EQ(PlatformClock::nowMs() - start, 100);
}

// A reaction that appends nothing yields an answer with zero groups, so the Recorder records no
// error codes. It still arrives as the connect's answer.
TEST_F(PlatformControls, ScriptedAnswerMayHaveNoGroupAtAll) {
  Recorder recorder;
  Platform::script(DpRequestKind::Connect, DpReaction::answer([](const DpRequest&, DpMsgAnswer&) {}));
  DpIdentList ids;
  ids.append(numValue);
  ASSERT_TRUE(Manager::dpConnect(ids, Manager::eventId, &recorder, true));
  dispatchOnce();
  ASSERT_EQ(recorder.answers.size(), 1u);
  EXPECT_EQ(recorder.answers[0].answerOn, DP_MSG_CONNECT);
  EXPECT_TRUE(recorder.answers[0].errors.empty());
}

// An injected group is queued for an object that holds a connection, and it need not match the
// connected elements. An object without a connection is refused with invalid_argument.
TEST_F(PlatformControls, InjectedHotlinkReachesOnlyAConnectedObjectAtTheNextDispatch) {
  Recorder connected, unconnected;
  DpIdentList ids;
  ids.append(numValue);
  ASSERT_TRUE(Manager::dpConnect(ids, Manager::eventId, &connected, false));
  const TextVar value("injected");
  DpHLGroup group;
  group.appendItem(text, &value);  // an element the connection does not hold
  Platform::injectHotlink(&connected, std::move(group));
  EXPECT_THROW(Platform::injectHotlink(&unconnected, DpHLGroup()), std::invalid_argument);
  EXPECT_TRUE(connected.hotlinks.empty());

  dispatchOnce();
  ASSERT_EQ(connected.hotlinks.size(), 1u);
  ASSERT_EQ(connected.hotlinks[0].ids, std::vector<DpIdentifier>{text});
  EXPECT_EQ(*connected.hotlinks[0].values[0], value);
  EXPECT_TRUE(unconnected.hotlinks.empty());

  // Disconnecting drops a waiting injected hotlink, as it does the others.
  Platform::injectHotlink(&connected, DpHLGroup());
  // Disconnecting also makes the object an unconnected one, so a further injection throws.
  ASSERT_TRUE(Manager::dpDisconnect(ids, &connected, Manager::eventId));
  EXPECT_EQ(Platform::pendingDeliveries(), 0u);
  EXPECT_THROW(Platform::injectHotlink(&connected, DpHLGroup()), std::invalid_argument);
}

// A Recorder deleted while the platform still holds an answer or a connection for it leaves one
// record. The record has its address, the deliveries dropped with it and whether it was connected.
// Cases that were answered or disconnected before deletion leave no record.
TEST_F(PlatformControls, DeletingAnObjectThePlatformStillServesIsRecorded) {
  struct Case {
    const char* name;
    std::function<void(Recorder&)> use;
    bool recorded;
    size_t dropped;
    bool connected;
  };
  const auto connect = [this](Recorder& r) {
    DpIdentList ids;
    ids.append(numValue);
    ASSERT_TRUE(Manager::dpConnect(ids, Manager::eventId, &r, false));
    // Delivers the connect answer, so only the connection itself is left.
    dispatchOnce();
  };
  const Case cases[] = {
      {"answer waiting",
       [this](Recorder& r) { ASSERT_TRUE(Manager::dpGet(numValue, Manager::eventId, &r, false)); }, true, 1,
       false},
      {"connected", connect, true, 0, true},
      {"connected, hotlink waiting",
       [&connect](Recorder& r) {
         connect(r);
         Platform::writeAsOtherManager("Mgr.Settings.man_Num", IntegerVar(3));
       },
       true, 1, true},
      {"answered",
       [this](Recorder& r) {
         ASSERT_TRUE(Manager::dpGet(numValue, Manager::eventId, &r, false));
         dispatchOnce();
       },
       false, 0, false},
      {"disconnected",
       [this, &connect](Recorder& r) {
         connect(r);
         DpIdentList ids;
         ids.append(numValue);
         ASSERT_TRUE(Manager::dpDisconnect(ids, &r, Manager::eventId));
       },
       false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    auto recorder = std::make_unique<Recorder>();
    // The address is taken before the object is freed; the record is only compared with it.
    const WaitForAnswer* address = recorder.get();
    c.use(*recorder);
    // Deletes the recorder while the platform may still serve it.
    recorder.reset();
    const std::vector<ForgottenAnswerObject> records = Platform::forgottenAnswerObjects();
    ASSERT_EQ(records.size(), c.recorded ? 1u : 0u);
    if (!c.recorded) continue;
    EXPECT_EQ(records[0].object, address);
    EXPECT_EQ(records[0].droppedDeliveries, c.dropped);
    EXPECT_EQ(records[0].connected, c.connected);
  }

  // An object the platform deletes itself after its answer is no such case.
  ASSERT_TRUE(Manager::dpGet(numValue, Manager::eventId, new Recorder, true));
  // The true flag hands the Recorder to the platform, which deletes it after its answer, so no
  // record appears.
  dispatchOnce();
  EXPECT_TRUE(Platform::forgottenAnswerObjects().empty());
}

// Reset clears scripts, connections, queued deliveries, the request record, forgotten-object
// records and the store. It also deletes an owned object still waiting for its answer.
TEST_F(PlatformControls, ResetClearsScriptsConnectionsAndPendingDeliveries) {
  Recorder connected, waiting;
  DpIdentList ids;
  ids.append(numValue);
  ASSERT_TRUE(Manager::dpConnect(ids, Manager::eventId, &connected, false));
  ASSERT_TRUE(Manager::dpGet(numValue, Manager::eventId, &waiting, false));
  Platform::writeAsOtherManager("Mgr.Settings.man_Num", IntegerVar(1));
  bool ownedDeleted = false;
  Platform::script(DpRequestKind::Get, DpReaction::silence());
  // Silence leaves this owned get unanswered, so only reset can delete its Recorder and set
  // ownedDeleted.
  ASSERT_TRUE(Manager::dpGet(numValue, Manager::eventId, new Recorder(&ownedDeleted), true));
  // The refusal and the error are scripted only to show that reset drops them.
  Platform::script(DpRequestKind::Get, DpReaction::refuse());
  Platform::script(DpRequestKind::Set, DpReaction::error(42, "scripted"));
  {
    // Deleted while connected: the one forgotten-object record. Its connect answer is dropped with
    // it, so the count below stays at 3.
    Recorder deleted;
    ASSERT_TRUE(Manager::dpConnect(ids, Manager::eventId, &deleted, false));
  }
  ASSERT_EQ(Platform::forgottenAnswerObjects().size(), 1u);
  EXPECT_EQ(Platform::pendingDeliveries(), 3u);  // connect answer, get answer, hotlink

  Platform::reset();
  EXPECT_TRUE(ownedDeleted);
  EXPECT_EQ(Platform::pendingDeliveries(), 0u);
  EXPECT_TRUE(Platform::requests().empty());
  EXPECT_TRUE(Platform::forgottenAnswerObjects().empty());

  SetUp();                                                                   // the store was emptied too
  ASSERT_TRUE(Manager::dpGet(numValue, Manager::eventId, &waiting, false));  // no refusal left
  ASSERT_TRUE(Manager::dpSet(numValue, IntegerVar(2), Manager::eventId, &waiting, false));  // no error left
  EXPECT_EQ(Platform::pendingDeliveries(), 2u);  // the answers only: no connection left
  dispatchOnce();
  EXPECT_TRUE(connected.answers.empty());
  EXPECT_TRUE(connected.hotlinks.empty());
  ASSERT_EQ(waiting.answers.size(), 2u);
  // The store was refilled with 0, so the value 1 written earlier is gone.
  EXPECT_EQ(*waiting.answers[0].values.at(0), IntegerVar(0));
  EXPECT_EQ(waiting.answers[1].errors, std::vector<int32_t>{0});
  EXPECT_EQ(intAt(num), 2);
}

// The record keeps at most MAX_RECORDED_REQUESTS entries. One more request drops the oldest, so
// the set comes last while the front is still a disconnect.
TEST_F(PlatformControls, RecordOfRequestsKeepsTheNewest) {
  DpIdentList ids;
  ids.append(numValue);
  for (size_t i = 0; i < Platform::MAX_RECORDED_REQUESTS; ++i) {
    // A disconnect without an object is accepted and recorded like any other request.
    ASSERT_TRUE(Manager::dpDisconnect(ids, nullptr, Manager::eventId));
  }
  ASSERT_TRUE(Manager::dpSet(numValue, IntegerVar(3), Manager::eventId, nullptr, false));

  const std::vector<DpRequest> requests = Platform::requests();
  ASSERT_EQ(requests.size(), Platform::MAX_RECORDED_REQUESTS);
  EXPECT_EQ(requests.front().kind, DpRequestKind::Disconnect);
  EXPECT_EQ(requests.back().kind, DpRequestKind::Set);
  EXPECT_EQ(*requests.back().values.at(0), IntegerVar(3));
}

// With recording off, the set to 7 and the get are carried out and answered, the connection gets
// its hotlink, and the refused set returns false without writing. Reset turns recording on again.
TEST_F(PlatformControls, RequestsSwitchedOffAreCarriedOutAsEverButNotRecordedUntilReset) {
  Platform::keepRequests(false);
  Recorder connection, recorder;
  DpIdentList ids;
  // The connection is on the element itself, yet the set on its value attribute reaches it.
  ids.append(num);
  ASSERT_TRUE(Manager::dpConnect(ids, Manager::eventId, &connection, false));
  ASSERT_TRUE(Manager::dpSet(numValue, IntegerVar(7), Manager::eventId, &recorder, false));
  ASSERT_TRUE(Manager::dpGet(numValue, Manager::eventId, &recorder, false));
  Platform::script(DpRequestKind::Set, DpReaction::refuse());
  EXPECT_FALSE(Manager::dpSet(numValue, IntegerVar(8), Manager::eventId, &recorder, false));
  dispatchOnce();
  EXPECT_TRUE(Platform::requests().empty());
  EXPECT_EQ(intAt(num), 7);
  ASSERT_EQ(recorder.answers.size(), 2u);
  EXPECT_EQ(recorder.answers[0].errors, std::vector<int32_t>{0});
  EXPECT_EQ(*recorder.answers[1].values.at(0), IntegerVar(7));
  EXPECT_EQ(connection.hotlinks.size(), 1u);

  Platform::reset();
  SetUp();
  // The short dpSet form is recorded as well, with its value.
  ASSERT_TRUE(Manager::dpSet(numValue, IntegerVar(9)));
  ASSERT_EQ(Platform::requests().size(), 1u);
  EXPECT_EQ(*Platform::requests()[0].values.at(0), IntegerVar(9));
}

// Only accepted sets on the element count, in order. The other element's set, the refused 2 and
// the get are left out. The list's 3 counts although it names the element and not its value
// attribute.
TEST_F(PlatformControls, ValuesSetOnAnElementAreThoseOfItsAcceptedSetsInOrder) {
  DpIdentifier textValue;
  ASSERT_TRUE(Manager::getId("Mgr.Settings.man_Text", textValue));
  ASSERT_TRUE(Manager::dpSet(numValue, IntegerVar(1)));
  ASSERT_TRUE(Manager::dpSet(textValue, TextVar("other element")));
  Platform::script(DpRequestKind::Set, DpReaction::refuse());
  EXPECT_FALSE(Manager::dpSet(numValue, IntegerVar(2)));
  ASSERT_TRUE(Manager::dpGet(numValue, Manager::eventId, nullptr, false));
  DpIdValueList list;
  const IntegerVar three(3);
  const TextVar inList("in the list");
  list.appendItem(textValue, &inList);
  list.appendItem(num, &three);
  ASSERT_TRUE(Manager::dpSet(list, Manager::eventId, nullptr, false));

  std::vector<int32_t> values;
  for (const auto& value : Platform::valuesSet(numValue)) {
    // The cast holds because every value set on this element here is an IntegerVar.
    values.push_back(static_cast<const IntegerVar&>(*value).getValue());
  }
  EXPECT_EQ(values, (std::vector<int32_t>{1, 3}));
}

// The named element's type request fails, and so do its attributes', while getId still succeeds.
// An unknown name is refused with invalid_argument, and reset lifts the failure.
TEST_F(PlatformControls, ElementTypeRequestFailsForANamedElementUntilReset) {
  Platform::failElementType("Mgr.Settings.man_Num");
  DpIdentifier id;
  EXPECT_TRUE(Manager::getId("Mgr.Settings.man_Num", id));
  DpElementType type = DPELEMENT_NOELEMENT;
  EXPECT_FALSE(Manager::getElementType(id, type));
  EXPECT_FALSE(Manager::getElementType(numValue, type)) << "its attributes name the same element";
  EXPECT_TRUE(Manager::getElementType(text, type));
  EXPECT_THROW(Platform::failElementType("Mgr.nothing"), std::invalid_argument);

  Platform::reset();
  SetUp();
  ASSERT_TRUE(Manager::getElementType(num, type));
  EXPECT_EQ(type, DPELEMENT_INT);
}

}  // namespace
