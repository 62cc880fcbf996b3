// Requests by description and by name: what is sent, what comes back, the
// texts of their failures, and that nothing they build is left behind.
#include <gmock/gmock.h>

#include <type_traits>

#include "dpeAnswerFixture.h"

namespace {

using ::testing::HasSubstr;

class DpeAnswerRequest : public DpeAnswerTest {};

TEST_F(DpeAnswerRequest, TypedGettersReadTheElements) {
  write("Mgr.text", TextVar("settings text"));
  write("Mgr.stamp", TimeVar(1329942208, 45000000));
  DynVar ints(INTEGER_VAR);
  ints.append(IntegerVar(1));
  ints.append(IntegerVar(-2));
  write("Mgr.ints", ints);
  // The time getter returns whole seconds, dropping the 45 ms. The list getter replaces the
  // earlier 99 rather than appending.
  EXPECT_EQ(dpeAnswer::dpeGetIntValue("Mgr.num"), 7);
  EXPECT_EQ(dpeAnswer::dpeGetTextValue("Mgr.text"), "settings text");
  EXPECT_EQ(dpeAnswer::dpeGetTimeValue("Mgr.stamp"), 1329942208);
  ivector<int> values;
  values.add(99);
  dpeAnswer::dpeGetDynIntValue("Mgr.ints", values);
  EXPECT_EQ(values, (std::vector<int>{1, -2}));
}

TEST_F(DpeAnswerRequest, DynTextGetterReplacesTheListsStrings) {
  DynVar texts(TEXT_VAR);
  texts.append(TextVar("a"));
  texts.append(TextVar(""));
  write("Mgr.texts", texts);
  pvector<char*> values;
  // The old string is replaced, and the empty element comes back as an empty string, not null.
  values.add(common::strdup("old"));
  dpeAnswer::dpeGetDynTextValue("Mgr.texts", values);
  ASSERT_EQ(values.len(), 2);
  EXPECT_STREQ(values[0], "a");
  EXPECT_STREQ(values[1], "");
}

TEST_F(DpeAnswerRequest, TypedSettersWriteTheElements) {
  // The overload picks the element: double writes the float element, int the number, and time_t a
  // TimeVar with 0 ns.
  dpeAnswer::dpeSetValue("Mgr.level", 0.5);
  EXPECT_EQ(stored<FloatVar>("Mgr.level").getValue(), 0.5);
  dpeAnswer::dpeSetValue("Mgr.num", 12);
  EXPECT_EQ(stored<IntegerVar>("Mgr.num").getValue(), 12);
  dpeAnswer::dpeSetValue("Mgr.stamp", static_cast<time_t>(1329942208));
  EXPECT_EQ(stored<TimeVar>("Mgr.stamp"), TimeVar(1329942208, 0));
}

TEST_F(DpeAnswerRequest, TextSetterLeavesTheCallersTextIntact) {
  char* callers = common::strdup("alive text");
  // The cast selects the text overload. The caller's buffer must be left unchanged and remains the
  // caller's to delete.
  dpeAnswer::dpeSetValue("Mgr.text", static_cast<const char*>(callers));
  EXPECT_STREQ(callers, "alive text");
  EXPECT_STREQ(stored<TextVar>("Mgr.text").getValue(), "alive text");
  delete[] callers;
}

TEST_F(DpeAnswerRequest, MissingElementFailsWithoutSending) {
  // The name is looked up before anything is sent, so an unknown name fails with no request.
  EXPECT_EQ(failureOf([] { dpeAnswer::dpeGetIntValue("Mgr.none"); }), "Mgr.none doesn't exist");
  EXPECT_EQ(failureOf([] { dpeAnswer::dpeSetValue("Mgr.none", 1); }), "Mgr.none doesn't exist");
  EXPECT_TRUE(Platform::requests().empty());
}

TEST_F(DpeAnswerRequest, ExitFlagStopsReadsButNotWrites) {
  // With s_Exit set, get fails with an empty detail and the typed getter throws an empty text,
  // both sending nothing. Sets are still written.
  s_Exit = true;
  RecordingDesc desc;
  EXPECT_EQ(failureOf([&] { desc.answer().get(); }), "dpeAnswer::get - ");
  EXPECT_EQ(failureOf([] { dpeAnswer::dpeGetIntValue("Mgr.num"); }), "");
  EXPECT_TRUE(Platform::requests().empty());
  dpeAnswer::dpeSetValue("Mgr.num", 3);
  EXPECT_EQ(stored<IntegerVar>("Mgr.num").getValue(), 3);
}

TEST_F(DpeAnswerRequest, ErrorAnswerIsLoggedWithTheElementName) {
  // An error reaction is logged with the element's name, and the getter then fails.
  Platform::script(DpRequestKind::Get, DpReaction::error(5, "no access"));
  std::string failure;
  const std::string out = printed([&] { failure = failureOf([] { dpeAnswer::dpeGetIntValue("Mgr.num"); }); });
  EXPECT_EQ(failure, "dpeAnswer::dpeGetValue - dpGet/Set/Connect failure");
  EXPECT_THAT(out, HasSubstr(") dpGet/Set error on Mgr.num - no access\n"));
}

TEST_F(DpeAnswerRequest, TextGetterOfAnAnswerWithoutValuesFails) {
  // An answer group holding no value makes the text getter fail.
  Platform::script(DpRequestKind::Get,
                   DpReaction::answer([](const DpRequest&, DpMsgAnswer& answer) { answer.appendGroup(); }));
  EXPECT_EQ(failureOf([] { dpeAnswer::dpeGetTextValue("Mgr.text"); }),
            "dpeAnswer::dpeGetValue - dpGet/Set/Connect failure");
}

TEST_F(DpeAnswerRequest, TwoElementsIntoATypedGettersHolderFailInsteadOfOverflowing) {
  // The answer holds a two-element list, but the locked holder has size 0. The value is refused
  // and logged instead of being written past values[0].
  Platform::script(DpRequestKind::Get, DpReaction::answer([](const DpRequest& request, DpMsgAnswer& answer) {
    DynVar two(INTEGER_VAR);
    two.append(IntegerVar(1));
    two.append(IntegerVar(2));
    answer.appendGroup().appendItem(request.ids[0], &two);
  }));
  int32_t values[2] = {0, 0};
  dpe_vars holder(4, &values[0], 0, true);
  std::string failure;
  const std::string out =
      printed([&] { failure = failureOf([&] { dpeAnswer::dpeGetValue("Mgr.ints", &holder); }); });
  EXPECT_EQ(failure, "dpeAnswer::dpeGetValue - dpGet/Set/Connect failure");
  EXPECT_THAT(out, HasSubstr(") dpeAnswer::hotLinkCallBack - dpeAnswer - value does not fit holder type 4\n"));
  EXPECT_EQ(values[1], 0);
}

TEST_F(DpeAnswerRequest, RefusedRequestsLeaveNothingBehind) {
  struct Case {
    DpRequestKind kind;
    std::function<void()> call;
    const char* failure;
  };
  // Each refused request raises its own "negative reply" text, one for Get and one for Set.
  const std::vector<Case> cases = {
      {DpRequestKind::Get, [] { dpeAnswer::dpeGetIntValue("Mgr.num"); }, "dpeAnswer::dpeGetValue negative reply"},
      {DpRequestKind::Get, [] { dpeAnswer::dpeGetTextValue("Mgr.text"); },
       "dpeAnswer::dpeGetValue negative reply"},
      {DpRequestKind::Set, [] { dpeAnswer::dpeSetValue("Mgr.text", "t"); },
       "dpeAnswer::dpeSetValue negative reply"},
      {DpRequestKind::Set, [] { dpeAnswer::dpeSetValue("Mgr.level", 1.5); },
       "dpeAnswer::dpeSetValue negative reply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failure);
    Platform::script(c.kind, DpReaction::refuse());
    EXPECT_EQ(failureOf(c.call), c.failure);
  }
  // The objects were deleted by the requests themselves (LeakSanitizer) and
  // never reached the platform.
  EXPECT_TRUE(Platform::forgottenAnswerObjects().empty());
  EXPECT_EQ(Platform::pendingDeliveries(), 0u);
}

// A description whose records are the time stamp, then the number.
class DpeAnswerDescSet : public DpeAnswerTest {
 protected:
  void SetUp() override {
    DpeAnswerTest::SetUp();
    desc.answer().add("Mgr.stamp", &stampHolder);
    desc.answer().add("Mgr.num", &numHolder);
    // Requests are cleared so that only the test's own sends are counted.
    Platform::clearRequests();
  }

  int64_t stampMs = 1500;
  int32_t number = 42;
  // Type 11 holds 1500 ms and type 3 holds 42. Both borrow the fixture's fields.
  dpe_vars stampHolder{11, &stampMs, 1, true};
  dpe_vars numHolder{3, &number, 1, true};
  RecordingDesc desc;
};

TEST_F(DpeAnswerDescSet, PlainAndTimedSetsOfOneRecord) {
  // The second argument is the record to send (1 is the number). A time of -1 sends a plain set,
  // while 0 uses record 0 as source time: 1500 ms becomes TimeVar(1, 500000000).
  dpeAnswer::dpeSetDescValue(&desc, 1, -1);
  dpeAnswer::dpeSetDescValue(&desc, 1, 0);
  const auto requests = Platform::requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].timed);
  EXPECT_EQ(*requests[0].values[0], IntegerVar(42));
  EXPECT_TRUE(requests[1].timed);
  EXPECT_EQ(requests[1].sourceTime, TimeVar(1, 500000000));
  EXPECT_EQ(requests[1].ids[0], num);
}

TEST_F(DpeAnswerDescSet, PositionOutsideTheRecordsThrowsTheIntegerAndSendsNothing) {
  // A data index of 2 or -1, or a time index of 2 or -2, is out of range. Each throws an int and
  // sends nothing, and -1 is accepted only as the time.
  const std::vector<std::pair<int, int>> positions = {{2, -1}, {-1, -1}, {0, 2}, {1, -2}};
  for (const auto& [data, time] : positions) {
    SCOPED_TRACE(testing::Message() << data << ", " << time);
    EXPECT_THROW(dpeAnswer::dpeSetDescValue(&desc, data, time), int);
  }
  EXPECT_TRUE(Platform::requests().empty());
}

TEST_F(DpeAnswerDescSet, RefusedSetOfOneRecord) {
  Platform::script(DpRequestKind::Set, DpReaction::refuse());
  // A refused single-record set fails with its own short text.
  EXPECT_EQ(failureOf([this] { dpeAnswer::dpeSetDescValue(&desc, 1, 0); }), "dpeSetDescValue error");
}

TEST_F(DpeAnswerDescSet, SetOfAllRecordsSendsThoseHoldingAValue) {
  dpe_vars empty(3, nullptr, 0, false);
  // The all-records form sends one request holding only the records that have a value. The empty
  // level holder is skipped, leaving stamp then num.
  desc.answer().add("Mgr.level", &empty);
  dpeAnswer::dpeSetDescValue(&desc);
  const auto requests = Platform::requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].ids, (std::vector<DpIdentifier>{stamp, num}));
  EXPECT_EQ(stored<IntegerVar>("Mgr.num").getValue(), 42);
}

TEST_F(DpeAnswerDescSet, SetOfAllRecordsWithoutValuesSendsNothing) {
  RecordingDesc emptyDesc;
  dpe_vars empty(3, nullptr, 0, false);
  emptyDesc.answer().add("Mgr.num", &empty);
  // When no record holds a value, nothing is sent and nothing is thrown.
  EXPECT_NO_THROW(dpeAnswer::dpeSetDescValue(&emptyDesc));
  EXPECT_TRUE(Platform::requests().empty());
}

TEST_F(DpeAnswerDescSet, WaitFailureOfADescriptionSet) {
  // An error answer to the description set fails with the wait-failure text.
  Platform::script(DpRequestKind::Set, DpReaction::error(2, "wrong type"));
  std::string failure;
  printed([&] { failure = failureOf([this] { dpeAnswer::dpeSetDescValue(&desc); }); });
  EXPECT_EQ(failure, "dpeAnswer::dpeSetDescValue - dpGet/Set/Connect failure");
}

static_assert(!std::is_copy_constructible_v<RecordingDesc> && !std::is_copy_assignable_v<RecordingDesc>,
              "a description owns its answer object and texts");

TEST_F(DpeAnswerRequest, PathOfADescription) {
  // The alias DriverAlive resolves to Mgr.num. A name alone is the path, and an unknown alias is
  // kept as written. A name starting with ":" is appended to the resolved alias.
  Platform::store().addAlias("DriverAlive", "Mgr.num");
  struct Case {
    const char* name;
    const char* alias;
    const char* path;
  };
  const std::vector<Case> cases = {
      {"Mgr.num", nullptr, "Mgr.num"},
      {nullptr, "DriverAlive", "Mgr.num"},
      {nullptr, "Unknown", "Unknown"},
      {":_original.._value", "DriverAlive", "Mgr.num:_original.._value"},
  };
  for (const Case& c : cases) {
    const RecordingDesc desc(c.name, c.alias);
    EXPECT_EQ(dpeAnswer::dpeGetPath(&desc), c.path);
  }
}

}  // namespace
