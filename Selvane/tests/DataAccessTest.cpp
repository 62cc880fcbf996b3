#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "FloatVar.hxx"
#include "ManRoot.h"
#include "Platform.hxx"
#include "PublishFixture.h"
#include "TimeVar.hxx"
#include "dpeAnswer.h"

namespace {

constexpr int64_t CLIENT_MS = SelvaneFixture::START_MS + 60000;

class DataAccessTest : public PublishFixture {
 protected:
  void SetUp() override {
    PublishFixture::SetUp();
    publish("dev1",
            {"dpe=Plant.level", "property=level", "direction=in/out", "value=double", "time=longlong"});
    prop_ = property("dev1", "level");
    // The element gets a source time of now.
    Platform::writeAsOtherManager("Plant.level", FloatVar(2.5));
    dpeAnswer::Dispatch(1);
    Platform::clearRequests();
  }

  static double elementValue() {
    return static_cast<const FloatVar&>(*Platform::store().read("Plant.level:_original.._value")).getValue();
  }
  static int64_t elementTime() {
    return static_cast<const TimeVar&>(*Platform::store().read("Plant.level:_original.._stime"))
        .toMilliSeconds();
  }

  qelProp* prop_ = nullptr;
};

enum class Write { Nothing, Plain, Timed };

struct SetCase {
  const char* name;
  std::function<void(kivData&)> fill;
  std::optional<DpReaction> setReaction;
  Write write;
  double elementAfter;
  const char* printed;
  std::function<void()> before = nullptr;
};

// A client's value 7.0 stamped `ms`.
std::function<void(kivData&)> stamped(int64_t ms) {
  return [ms](kivData& d) {
    d.insert("value", 7.0);
    d.insert("stamp", longlong{ms});
  };
}

// A hotlink older than the newest source time seen (a set's own one too).
const char* const kOlderHotlinkRefused = "(ERRO) dpeAnswer::hotLinkCallBack - Timestamp in the past\n";

const SetCase kSetCases[] = {
    {"DataOnlyIsAPlainSet", [](kivData& d) { d.insert("value", 4.5); }, std::nullopt, Write::Plain, 4.5, ""},
    {"DataAndTimeIsATimedSetWithTheClientsTime",
     [](kivData& d) {
       d.insert("value", 4.5);
       d.insert("stamp", longlong{CLIENT_MS});
     },
     std::nullopt, Write::Timed, 4.5, ""},
    {"TimeOnlyWritesNothing", [](kivData& d) { d.insert("stamp", longlong{CLIENT_MS}); }, std::nullopt,
     Write::Nothing, 2.5, "(WARN) Plant.level - can't take 'value' KIV tag\n"},
    {"NoTagWritesNothing", [](kivData&) {}, std::nullopt, Write::Nothing, 2.5,
     "(WARN) Plant.level - can't take 'value' KIV tag\n"},
    {"DataThatDoesNotConvertWritesNothing", [](kivData& d) { d.insert("value", "high"); }, std::nullopt,
     Write::Nothing, 2.5, "(WARN) dev1$level$value - problems extracting KIV tag\n"},
    {"TimeThatDoesNotConvertWritesNothing",
     [](kivData& d) {
       d.insert("value", 4.5);
       d.insert("stamp", "yesterday");
     },
     std::nullopt, Write::Nothing, 2.5, "(WARN) dev1$level$stamp - problems extracting KIV tag\n"},
    {"RefusedWriteIsLogged", [](kivData& d) { d.insert("value", 4.5); }, DpReaction::error(7, "read only"),
     Write::Plain, 2.5,
     "(ERRO) dpGet/Set error on  - read only\n"
     "(ERRO) dpeAnswer::dpeSetDescValue - dpGet/Set/Connect failure\n"},
    {"BackDatedSetIsServedWithItsOwnTime", stamped(SelvaneFixture::START_MS - 1000), std::nullopt,
     Write::Timed, 7.0, kOlderHotlinkRefused},
    {"SetStampedBeforeAnotherManagersChangeNotYetSeen", stamped(SelvaneFixture::START_MS + 1000),
     std::nullopt, Write::Timed, 7.0, kOlderHotlinkRefused,
     [] {
       PlatformClock::useVirtual(SelvaneFixture::START_MS + 2000);
       Platform::writeAsOtherManager("Plant.level", FloatVar(5.0));
     }},
};

class SetTable : public DataAccessTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetTable, WritesWhatTheClientSentAndTheHoldersShowTheElement) {
  const SetCase& c = GetParam();
  if (c.before) c.before();
  if (c.setReaction) Platform::script(DpRequestKind::Set, *c.setReaction);
  kivData value;
  c.fill(value);
  const std::string out = printed([&] { prop_->apm()->set(value, kivData(), true); });
  dpeAnswer::Dispatch(1);

  EXPECT_EQ(untimed(out), c.printed);
  std::vector<DpRequest> sets;
  for (const DpRequest& request : Platform::requests()) {
    if (request.kind == DpRequestKind::Set) sets.push_back(request);
  }
  if (c.write == Write::Nothing) {
    EXPECT_TRUE(sets.empty());
  } else {
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].timed, c.write == Write::Timed);
    if (c.write == Write::Timed) {
      EXPECT_EQ(sets[0].sourceTime.toMilliSeconds(), value.extractLong("stamp"));
    }
  }
  EXPECT_EQ(elementValue(), c.elementAfter);

  const kivData served = read(prop_);
  EXPECT_EQ(served.extractDouble("value"), elementValue()) << "no client value the element does not hold";
  EXPECT_EQ(served.extractLong("stamp"), elementTime());
}

INSTANTIATE_TEST_SUITE_P(DataAccess, SetTable, ::testing::ValuesIn(kSetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DataAccessTest, RefusedSetRereadsTheElementUnlessStopping) {
  g_logShowStatistics = 0x10000;
  kivData timeOnly;
  timeOnly.insert("stamp", longlong{CLIENT_MS});
  const double answers = root_->m_stPvss->current(ManRoot::ROW_ANSWERS);
  printed([&] { prop_->apm()->set(timeOnly, kivData(), true); });
  EXPECT_EQ(root_->m_stPvss->current(ManRoot::ROW_ANSWERS), answers + 1) << "the read counts as an answer";

  s_Exit = true;
  Platform::clearRequests();
  printed([&] { prop_->apm()->set(timeOnly, kivData(), true); });
  EXPECT_TRUE(Platform::requests().empty());
}

// A client write whose answer never comes fails after its wait; the next
// write of the property is answered at once and succeeds.
TEST_F(DataAccessTest, LostWriteAnswerCostsOnlyThatWrite) {
  const auto clientSets = [this](double value) {
    kivData data;
    data.insert("value", value);
    return untimed(printed([&] { prop_->apm()->set(data, kivData(), true); }));
  };
  Platform::script(DpRequestKind::Set, DpReaction::silence());
  EXPECT_EQ(clientSets(4.5), "(ERRO) dpeAnswer::dpeSetDescValue - dpGet/Set/Connect timeout\n");
  const int64_t lost = PlatformClock::nowMs();
  EXPECT_EQ(clientSets(6.5), "");
  EXPECT_LT(PlatformClock::nowMs() - lost, 100);
  EXPECT_EQ(elementValue(), 6.5);
  EXPECT_EQ(read(prop_).extractDouble("value"), 6.5);
}

// The read after a set takes the element's time even when older; hotlinks
// delivered while it is awaited still pass the guard, so an older one
// queued before a newer change is not published.
TEST_F(DataAccessTest, HotlinksWhileTheElementIsReadAgainStillPassTheGuard) {
  PlatformClock::useVirtual(SelvaneFixture::START_MS - 1000);
  Platform::writeAsOtherManager("Plant.level", FloatVar(9.5));
  PlatformClock::useVirtual(SelvaneFixture::START_MS + 1000);
  Platform::writeAsOtherManager("Plant.level", FloatVar(3.5));
  auto* desc = dynamic_cast<ManDesc*>(ManRoot::desc(prop_->desc()));
  ASSERT_NE(desc, nullptr);
  g_logShowStatistics = 0x10000;
  const double hotlinks = root_->m_stPvss->current(ManRoot::ROW_HOTLINKS);
  const std::string out = printed([&] { desc->reread(); });
  EXPECT_EQ(untimed(out), kOlderHotlinkRefused);
  EXPECT_EQ(root_->m_stPvss->current(ManRoot::ROW_HOTLINKS), hotlinks + 1)
      << "only the newer change is published";
  const kivData served = read(prop_);
  EXPECT_EQ(served.extractDouble("value"), 3.5);
  EXPECT_EQ(served.extractLong("stamp"), SelvaneFixture::START_MS + 1000);
}

TEST_F(DataAccessTest, EmptyDataTagNameIsTheTagOfTheEmptyName) {
  setTagNames("", "stamp");
  publish("dev1", {"dpe=Plant.count", "property=count", "direction=in", "value=long", "time=longlong"});
  kivData value;
  value.insert("", int32_t{42});
  property("dev1", "count")->apm()->set(value, kivData(), true);
  EXPECT_EQ(read(property("dev1", "count")).extractInt(""), 42);
}

TEST_F(DataAccessTest, ReadBeforeAnyValueIsRefusedEmpty) {
  // The property stays registered, with its tags, when its element is missing.
  EXPECT_EQ(failure({"dpe=Plant.missing", "property=ghost", "direction=in", "value=long", "time=longlong"}),
            "Plant.missing doesn't exist");
  try {
    read(property("dev1", "ghost"));
    ADD_FAILURE() << "read served";
  } catch (const srvPropEx& ex) {
    EXPECT_STREQ(ex.mess(), "");
  }
}

}  // namespace
