/*
 * Tests ManDesc, which publishes one datapoint element as a property of a device. parseType maps
 * type words to codes. config, reached through publish and failure, checks the key=value items in
 * a fixed order and reports the first problem. A built description holds a stamp tag and a value
 * tag, reads the element once, and connects to it only when the direction includes out. Later
 * tests cover alias naming, a second description for the same property, cleanup after a failed
 * read, the single-tag layout when both tag names are equal, the source-time guard on hotlinks,
 * runoff, and update statistics.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FloatVar.hxx"
#include "ManDescAnswer.h"
#include "Platform.hxx"
#include "PublishFixture.h"
#include "pvssDataAccess.h"
#include "qelTag.h"

namespace {

struct TypeWordCase {
  const char* word;
  int type;
  int nano;
};

TEST(ManDescParseType, ExactWordsOnlyAndTheNanoFlagIsNeverCleared) {
  // Matching is exact and case-sensitive, so "Long", "bool" and "long " are all refused. A nano
  // suffix gives the longlong code and sets the flag.
  const TypeWordCase cases[] = {
      {"longlong", 1001, 0}, {"long", 1002, 0},  {"short", 1003, 0},
      {"double", 1004, 0},   {"float", 1005, 0}, {"boolean", 1006, 0},
      {"string", 1007, 0},   {"byte", 1008, 0},  {"longlongnano", 1001, 1},
      {"Long", -1, 0},       {"bool", -1, 0},    {"long ", -1, 0},
      {"", -1, 0},           {nullptr, -1, 0},
  };
  for (const TypeWordCase& c : cases) {
    int nano = 0;
    EXPECT_EQ(ManDesc::parseType(c.word, &nano), c.type) << (c.word ? c.word : "(null)");
    EXPECT_EQ(nano, c.nano) << (c.word ? c.word : "(null)");
  }
  // Starting the flag at 1 shows that a plain word leaves it as it is.
  int nano = 1;
  ManDesc::parseType("long", &nano);
  EXPECT_EQ(nano, 1);
}

class ManDescTest : public PublishFixture {
 protected:
  static pmapper<qelTag*>& tagsOf(const char* prop) {
    // Reaches the tags through the property's data access, which for a published element is a
    // pvssDataAccess.
    return dynamic_cast<pvssDataAccess*>(property("dev1", prop)->apm())->tags();
  }
  static int tagCount(const char* prop) { return tagsOf(prop).len(); }
  static int countOf(DpRequestKind kind) {
    int count = 0;
    for (const DpRequest& request : Platform::requests()) count += request.kind == kind ? 1 : 0;
    return count;
  }
};

struct RefusedCase {
  const char* name;
  std::vector<std::string> items;
  const char* text;
  std::function<void()> prepare;
};

class ConfigRefused : public ManDescTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ConfigRefused, FailsWithItsText) {
  if (GetParam().prepare) GetParam().prepare();
  // failure returns the text of what config threw. No description may be left in the manager's
  // list afterwards.
  EXPECT_EQ(failure(GetParam().items), GetParam().text);
  EXPECT_EQ(root_->gc_DPEs.len(), 0);
}

// The texts show the order of the checks. The property name comes first, even when everything else
// is wrong. Then come the element name, the direction (exact lower case), the value type, the time
// type, whether the element exists, its type request, its data type and conversion, and finally
// the first read. An unknown key ends the items, so a property given after it is never seen.
const RefusedCase kRefused[] = {
    {"NoPropertyEvenWhenAllIsWrong",
     {"dpe=", "direction=In", "value=x", "time=long"},
     "dev1 - no property name found",
     nullptr},
    {"UnknownKeyEndsTheItems",
     {"dpe=Plant.level", "comment=x", "property=p", "direction=in", "value=long", "time=longlong"},
     "dev1 - no property name found",
     nullptr},
    {"NoElement",
     {"property=p", "direction=in", "value=long", "time=longlong"},
     "dev1$p - wrong DPE name/alias pair",
     nullptr},
    {"ElementWithoutName",
     {"dpe=", "property=p", "direction=in", "value=long", "time=longlong"},
     "dev1$p - wrong DPE name/alias pair",
     nullptr},
    {"DirectionInWrongCase",
     {"dpe=Plant.level", "property=p", "direction=In", "value=long", "time=longlong"},
     "dev1$p - wrong direction",
     nullptr},
    {"UnknownValueType",
     {"dpe=Plant.level", "property=p", "direction=in", "value=int", "time=longlong"},
     "dev1$p - wrong KIV value type",
     nullptr},
    {"ValueWithoutType",
     {"dpe=Plant.level", "property=p", "direction=in", "value", "time=longlong"},
     "dev1$p - wrong KIV value type",
     nullptr},
    {"LongIsNoTimeType",
     {"dpe=Plant.level", "property=p", "direction=in", "value=long", "time=long"},
     "dev1$p - wrong KIV time type",
     nullptr},
    {"MissingElement",
     {"dpe=Plant.missing", "property=p", "direction=in", "value=long", "time=longlong"},
     "Plant.missing doesn't exist",
     nullptr},
    {"TypeRequestFails",
     {"dpe=Plant.count", "property=p", "direction=in", "value=long", "time=longlong"},
     "dev1$p - invalid DPE type request",
     [] { Platform::failElementType("Plant.count"); }},
    {"RecordHasNoDataType",
     {"dpe=Plant.sub", "property=p", "direction=in", "value=long", "time=longlong"},
     "dev1$p - wrong DPE data type",
     nullptr},
    {"TextAsDouble",
     {"dpe=Plant.name", "property=p", "direction=in", "value=double", "time=longlong"},
     "dev1$p - invalid dpe2kiv data transformation method",
     nullptr},
    {"ReadFails",
     {"dpe=Plant.level", "property=p", "direction=in", "value=double", "time=longlong"},
     "dpeAnswer::get - dpeAnswer::dpeGetDescValue - dpGet/Set/Connect failure",
     [] { Platform::script(DpRequestKind::Get, DpReaction::error(3, "gone")); }},
};

INSTANTIATE_TEST_SUITE_P(ManDesc, ConfigRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

struct BuiltCase {
  const char* name;
  std::vector<std::string> items;
  int direction;
  int dataHolder;
  int valueType;
  int timeHolder;
  int timeType;
  bool connected;
};

class ConfigBuilt : public ManDescTest, public ::testing::WithParamInterface<BuiltCase> {};

TEST_P(ConfigBuilt, PublishesTheElement) {
  const BuiltCase& c = GetParam();
  ManDesc* desc = publish("dev1", c.items);
  ASSERT_EQ(root_->gc_DPEs.len(), 1);
  EXPECT_EQ(root_->gc_DPEs.get(0), desc);
  EXPECT_EQ(desc->toString(), "dev1$p");
  const qelProp* prop = property("dev1", "p");
  EXPECT_EQ(desc->kivProperty(), prop);
  EXPECT_EQ(prop->desc(), 0);
  EXPECT_EQ(prop->direction(), c.direction);
  // Tags are keyed stamp, then value, and ManDesc::tag with index 1 finds the value tag.
  ASSERT_EQ(tagCount("p"), 2);
  EXPECT_STREQ(tagsOf("p").key(0), "stamp");
  EXPECT_STREQ(tagsOf("p").key(1), "value");
  qelTag* time = tagsOf("p").get(0);
  qelTag* data = tagsOf("p").get(1);
  EXPECT_EQ(ManDesc::tag(property("dev1", "p"), 1), data);
  EXPECT_EQ(*time->type(), c.timeType);
  EXPECT_EQ(time->value()->type, c.timeHolder);
  EXPECT_EQ(*data->type(), c.valueType);
  EXPECT_EQ(data->value()->type, c.dataHolder);
  EXPECT_TRUE(data->hasPvssData()) << "read once";
  // The element is always read once, but connected only for out and in/out.
  EXPECT_EQ(countOf(DpRequestKind::Connect), c.connected ? 1 : 0);
  EXPECT_EQ(countOf(DpRequestKind::Get), 1);
}

// By this table, direction in gives 1, out gives 2 and in/out gives 3. The value holder follows
// the element, while the value tag's type follows the value word. longlongnano as a value type
// gives the plain longlong code. As a time type it changes only the time holder, from 11 to 12.
const BuiltCase kBuilt[] = {
    {"InOutFloatAsDouble",
     {"dpe=Plant.level", "property=p", "direction=in/out", "value=double", "time=longlong"},
     3,
     7,
     1004,
     11,
     1001,
     true},
    {"InIntAsLongWithNanoTime",
     {"dpe=Plant.count", "property=p", "direction=in", "value=long", "time=longlongnano"},
     1,
     3,
     1002,
     12,
     1001,
     false},
    {"OutTextAsStringWithDoubleTime",
     {"dpe=Plant.name", "property=p", "direction=out", "value=string", "time=double"},
     2,
     16,
     1007,
     13,
     1004,
     true},
    {"DynBitAsBoolean",
     {"dpe=Plant.flags", "property=p", "direction=out", "value=boolean", "time=longlong"},
     2,
     2,
     1006,
     11,
     1001,
     true},
    {"NanoValueIsLongLong",
     {"dpe=Plant.count", "property=p", "direction=in", "value=longlongnano", "time=longlong"},
     1,
     3,
     1001,
     11,
     1001,
     false},
    {"ItemsBeforeTheElementAndEqualsInTheValue",
     {"property=p", "value=double", "dpe=Plant.level=other", "direction=out", "time=longlong"},
     2,
     7,
     1004,
     11,
     1001,
     true},
};

INSTANTIATE_TEST_SUITE_P(ManDesc, ConfigBuilt, ::testing::ValuesIn(kBuilt),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManDescTest, ItemListIsEmptiedWhetherBuiltOrNot) {
  // The second pass replaces the property item with a second direction, so config fails. The item
  // list must be emptied in both passes.
  for (const char* property : {"property=p", "direction=in"}) {
    ivector<CharString> items;
    for (const char* item : {"dpe=Plant.level", property, "direction=in", "value=double", "time=longlong"}) {
      items.add(CharString(item));
    }
    auto desc = std::make_unique<ManDesc>();
    try {
      desc->config(CharString("dev2"), items);
      // On success the manager's list holds the description, so the pointer gives it up. On
      // failure the unique_ptr deletes it.
      desc.release();  // now in the manager's list
    } catch (const ManException&) {
    }
    EXPECT_EQ(items.len(), 0);
  }
}

TEST_F(ManDescTest, AliasNamesTheElementAndDpeIsAppendedToIt) {
  // With only an alias, the alias names the element. With both, dpe is appended to the element the
  // alias names, so .setpoint reads the sub-element.
  publish("dev1", {"alias=LevelAlias", "property=level", "direction=in", "value=double", "time=longlong"});
  publish("dev1", {"alias=SubAlias", "dpe=.setpoint", "property=setpoint", "direction=in", "value=double",
                   "time=longlong"});
  EXPECT_EQ(read(property("dev1", "level")).extractDouble("value"), 2.5);
  EXPECT_EQ(read(property("dev1", "setpoint")).extractDouble("value"), 1.5);
}

TEST_F(ManDescTest, OnlyAnOutDirectionPublishesLaterChanges) {
  publish("dev1", {"dpe=Plant.level", "property=watched", "direction=out", "value=double", "time=longlong"});
  publish("dev1", {"dpe=Plant.level", "property=once", "direction=in", "value=double", "time=longlong"});
  Platform::writeAsOtherManager("Plant.level", FloatVar(9.5));
  // Dispatch(1) delivers one pending hotlink. Only the out property was connected, so the in
  // property keeps the value read at publish time.
  dpeAnswer::Dispatch(1);
  EXPECT_EQ(read(property("dev1", "watched")).extractDouble("value"), 9.5);
  EXPECT_EQ(read(property("dev1", "once")).extractDouble("value"), 2.5);
}

TEST_F(ManDescTest, SecondDescriptionOfAPublishedPropertyIsRefused) {
  publish("dev1", {"dpe=Plant.level", "property=p", "direction=out", "value=double", "time=longlong"});
  // The second description is refused, and the first one keeps its out direction (2) and its
  // connection.
  EXPECT_EQ(failure({"dpe=Plant.count", "property=p", "direction=in", "value=long", "time=longlong"}),
            "dev1$p - property already published");
  Platform::writeAsOtherManager("Plant.level", FloatVar(9.5));
  dpeAnswer::Dispatch(1);
  EXPECT_EQ(read(property("dev1", "p")).extractDouble("value"), 9.5) << "the first description still serves";
  EXPECT_EQ(property("dev1", "p")->direction(), 2);
}

TEST_F(ManDescTest, AFailedDescriptionLeavesNoConnectionBehind) {
  // The first read fails after the connect was made. The description must then disconnect once and
  // leave no answer object behind.
  Platform::script(DpRequestKind::Get, DpReaction::error(3, "gone"));
  EXPECT_NE(failure({"dpe=Plant.level", "property=p", "direction=out", "value=double", "time=longlong"}), "");
  EXPECT_TRUE(Platform::forgottenAnswerObjects().empty());
  EXPECT_EQ(countOf(DpRequestKind::Disconnect), 1);
}

// Equal tag names (both settings empty): one tag of the time type shows the
// element's value in that type, and the source time is still read and guarded.
TEST_F(ManDescTest, EqualTagNamesServeTheValueInOneTagOfTheTimeType) {
  setTagNames("", "");
  publish("dev1", {"dpe=Plant.level", "property=p", "direction=in/out", "value=float", "time=double"});
  qelProp* prop = property("dev1", "p");
  ASSERT_EQ(tagCount("p"), 1);
  EXPECT_EQ(*tagsOf("p").get(0)->type(), 1004);
  EXPECT_EQ(read(prop).extractDouble(""), 2.5);

  Platform::writeAsOtherManager("Plant.level", FloatVar(3.5));
  dpeAnswer::Dispatch(1);
  EXPECT_EQ(read(prop).extractDouble(""), 3.5);
  // Moving the virtual clock back makes the next write's source time older than the one already
  // accepted.
  PlatformClock::useVirtual(START_MS - 1000);
  Platform::writeAsOtherManager("Plant.level", FloatVar(9.5));
  const std::string out = printed([] { dpeAnswer::Dispatch(1); });
  EXPECT_EQ(untimed(out), "(ERRO) dpeAnswer::hotLinkCallBack - Timestamp in the past\n");
  EXPECT_EQ(read(prop).extractDouble(""), 3.5) << "an older source time is refused";

  PlatformClock::useVirtual(START_MS + 1000);
  // Clears earlier requests, so the Set count below covers only this set.
  Platform::clearRequests();
  kivData value;
  value.insert("", 4.5);
  EXPECT_EQ(printed([&] { prop->apm()->set(value, kivData(), true); }), "");
  ASSERT_EQ(countOf(DpRequestKind::Set), 1);
  EXPECT_FALSE(Platform::requests().front().timed) << "the one tag is the value, never its time";
  EXPECT_EQ(read(prop).extractDouble(""), 4.5);
}

// The one tag's conversion is that of the time type: a text element with a
// string value type is refused when the time type is a number.
TEST_F(ManDescTest, EqualTagNamesConvertTheElementIntoTheTimeType) {
  setTagNames("", "");
  EXPECT_EQ(failure({"dpe=Plant.name", "property=p", "direction=in", "value=string", "time=double"}),
            "dev1$p - invalid dpe2kiv data transformation method");
}

TEST_F(ManDescTest, OlderSourceTimeLeavesTheValueAsItWas) {
  publish("dev1", {"dpe=Plant.level", "property=p", "direction=out", "value=double", "time=longlong"});
  Platform::writeAsOtherManager("Plant.level", FloatVar(3.5));
  dpeAnswer::Dispatch(1);
  PlatformClock::useVirtual(START_MS - 1000);
  Platform::writeAsOtherManager("Plant.level", FloatVar(9.5));
  const std::string out = printed([] { dpeAnswer::Dispatch(1); });
  EXPECT_EQ(untimed(out), "(ERRO) dpeAnswer::hotLinkCallBack - Timestamp in the past\n");
  const kivData served = read(property("dev1", "p"));
  EXPECT_EQ(served.extractDouble("value"), 3.5);
  // The stamp tag keeps the source time of the accepted write.
  EXPECT_EQ(served.extractLong("stamp"), START_MS);
}

TEST_F(ManDescTest, RunoffEndsEveryElementConnection) {
  publish("dev1", {"dpe=Plant.level", "property=p", "direction=out", "value=double", "time=longlong"});
  // runoff ends the connection, so a later write leaves no delivery pending.
  printed([&] { root_->runoff(); });
  Platform::writeAsOtherManager("Plant.level", FloatVar(9.5));
  EXPECT_EQ(Platform::pendingDeliveries(), 0u);
}

// Updates count in the statistics block and reach the property.
struct UpdateCase {
  const char* name;
  bool hotlink;
  std::function<void()> failNext;
  const char* thrown;  // null: none
};

class UpdateTable : public ManDescTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateTable, CountsTheCallbackAndReportsLibraryFailures) {
  const UpdateCase& c = GetParam();
  g_logShowStatistics = 0x10000;
  ManDesc* desc =
      publish("dev1", {"dpe=Plant.level", "property=p", "direction=in", "value=double", "time=longlong"});
  // The baseline is taken after publish, so only this update is counted.
  const double answers = root_->m_stPvss->current(ManRoot::ROW_ANSWERS);
  const double hotlinks = root_->m_stPvss->current(ManRoot::ROW_HOTLINKS);
  if (c.failNext) c.failNext();
  try {
    desc->update(c.hotlink);
    EXPECT_EQ(c.thrown, nullptr);
  } catch (const srvPropEx& ex) {
    ASSERT_NE(c.thrown, nullptr);
    EXPECT_STREQ(ex.mess(), c.thrown);
  }
  // An answer (hotlink false) counts in the answers row and a hotlink in the hotlinks row. This
  // holds even when the update throws.
  EXPECT_EQ(root_->m_stPvss->current(ManRoot::ROW_ANSWERS), answers + (c.hotlink ? 0 : 1));
  EXPECT_EQ(root_->m_stPvss->current(ManRoot::ROW_HOTLINKS), hotlinks + (c.hotlink ? 1 : 0));
}

// Server and property failures both come out as srvPropEx, with "dev1$p update error, " in front
// of the message.
const UpdateCase kUpdates[] = {
    {"AnswerCountsInRowZero", false, nullptr, nullptr},
    {"HotlinkCountsInRowOne", true, nullptr, nullptr},
    {"ServerFailure", true,
     [] { ZavoServerControls::failNextUpdate(ZavoServerControls::UpdateFailure::SrvEx, "e"); },
     "dev1$p update error, e"},
    {"PropertyFailure", false,
     [] { ZavoServerControls::failNextUpdate(ZavoServerControls::UpdateFailure::PropEx, "locked"); },
     "dev1$p update error, locked"},
};

INSTANTIATE_TEST_SUITE_P(ManDesc, UpdateTable, ::testing::ValuesIn(kUpdates),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
