// The receive road on the stand-ins: device values through the reply
// handler, the receive queue and the work procedure into the elements.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DynVar.hxx"
#include "HWMapper.hxx"
#include "ManStat.h"
#include "Resources.hxx"
#include "ConnFixture.h"
#include "RoadFixture.h"
#include "SimProperty.h"
#include "TimeVar.hxx"
#include "kivData.h"
#include "qelHWObject.h"

namespace {

using ReceiveRoad = RoadFixture;

// The value as the platform shows it; a time as seconds and milliseconds.
std::string shown(const Variable& value) {
  if (const auto* time = dynamic_cast<const TimeVar*>(&value)) {
    return "time " + std::to_string(time->getSeconds()) + "." + std::to_string(time->getMilliSeconds());
  }
  if (const auto* list = dynamic_cast<const DynVar*>(&value)) {
    std::string items = "list";
    for (uint32_t i = 0; i < list->getNumberOfItems(); ++i) items += " " + shown(*list->getAt(i));
    return items;
  }
  return value.formatValue(CharString()).str();
}

TEST_F(ReceiveRoad, DeviceValuesReachTheirElementsWithTheDeviceTime) {
  const struct {
    const char* tag;
    kivDataEntry::ValueType type;
    const char* value;
    const char* element;
    DpElementType elementType;
    int32_t transformation;
    const char* stored;
  } cases[] = {
      {"i", kivDataEntry::TYPE_INT, "7", "D.int", DPELEMENT_INT, 1003, "7"},
      {"d", kivDataEntry::TYPE_DOUBLE, "2.5", "D.rounded", DPELEMENT_INT, 1005, "3"},
      {"l", kivDataEntry::TYPE_LONG, "-1", "D.time", DPELEMENT_TIME, 1002, "time -1.999"},
      {"s", kivDataEntry::TYPE_SHORT, "-1", "D.uint", DPELEMENT_UINT, 1004, "4294967295"},
      {"t", kivDataEntry::TYPE_STRING, "12abc", "D.text", DPELEMENT_INT, 1008, "12"},
      {"a", kivDataEntry::TYPE_DOUBLE_ARRAY, "0.5,1.5,2.5", "D.list", DPELEMENT_DYNFLOAT, 1005,
       "list 0.5 1.5 2.5"},
  };
  ZavoSim::addProperty("PS1", "Acq", 3600000);
  for (const auto& c : cases) {
    ZavoSim::addTag("PS1", "Acq", c.tag, SimValue::parse(c.type, c.value), SimGenerator::constant());
    element(c.element, c.elementType);
    address(c.element, (std::string("PS1$Acq$") + c.tag).c_str(), c.transformation);
  }
  // A tag that no address names reaches no element.
  ZavoSim::addTag("PS1", "Acq", "spare", SimValue::parse(kivDataEntry::TYPE_INT, "1"),
                  SimGenerator::constant());
  const int64_t stamp = ZavoSim::values("PS1", "Acq").extractLong(SimProperty::STAMP_TAG);

  run(30, [](uint64_t) { subscriberTurn(); });

  EXPECT_EQ(DriverPlatform::toDpCalls().size(), std::size(cases));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    const std::vector<ToDpRecord> records = deliveredTo(c.element);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_NE(records[0].value, nullptr);
    EXPECT_EQ(shown(*records[0].value), c.stored);
    EXPECT_FALSE(records[0].bits.test(2));
    EXPECT_EQ(records[0].time.getSeconds() * 1000 + records[0].time.getMilliSeconds(), stamp);
    EXPECT_EQ(shown(*Platform::store().read(c.element)), c.stored);
  }
}

// One element on PS1$Acq$v (Int), its connection and hardware object.
class ValueRoad : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    element("D.v", DPELEMENT_INT);
    address("D.v", "PS1$Acq$v", 1003);
  }

  // Back to the state at set-up, for the next case.
  void again() {
    TearDown();
    SetUp();
  }

  static qelHWObject& object(const char* text) {
    HWObject probe;
    probe.setAddress(text);
    return *dynamic_cast<qelHWObject*>(DrvManager::getHWMapperPtr()->findHWAddr(&probe));
  }
};

// Only changes of validity reach the platform; validate hears every invalid
// report and each return to valid.
TEST_F(ValueRoad, ValiditySequence) {
  for (bool invalidEna : {true, false}) {
    SCOPED_TRACE(invalidEna);
    again();
    theRsrc.m_cfgInvalidEna = invalidEna;
    run(6, [](uint64_t turn) {
      qelConn& conn = *theConn[0];
      if (turn == 1 || turn == 2 || turn == 4) conn.invalidate();
      if (turn == 3) reply(conn, "v", 5);
    });
    const std::vector<ToDpRecord> records = deliveredTo("D.v");
    ASSERT_EQ(records.size(), invalidEna ? 3u : 1u);
    const size_t valid = invalidEna ? 1 : 0;
    ASSERT_NE(records[valid].value, nullptr);
    EXPECT_EQ(records[valid].value->formatValue(CharString()).str(), "5");
    EXPECT_FALSE(records[valid].bits.test(2));
    if (invalidEna) {
      for (size_t invalid : {0u, 2u}) {
        EXPECT_EQ(records[invalid].value, nullptr);
        EXPECT_TRUE(records[invalid].bits.test(2));
      }
    }
    // invalid, invalid again, valid, invalid
    EXPECT_EQ(calls("apm::validate"), 4);
  }
}

TEST_F(ValueRoad, TypeMismatchOnAcquisitionZeroIsInvalid) {
  theRsrc.setArgs("-m 0");
  const std::string out = printed([] {
    run(3, [](uint64_t turn) {
      if (turn != 1) return;
      kivData data;
      data.insert("v", 2.5);
      theConn[0]->m_Reply->handleReply(NoRequest(), data);
    });
  });
  const std::vector<ToDpRecord> records = deliveredTo("D.v");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].bits.test(2));
  EXPECT_NE(out.find("(WARN"), std::string::npos);
  EXPECT_NE(out.find("qelHWService::workProc - PS1$Acq$v doesn't match properly incoming KIV data"),
            std::string::npos)
      << out;
}

// Answers carry their query's bit; a general query's answer is smoothed
// differently, and the object goes back to its own source type after it.
TEST_F(ValueRoad, QueryAnswersCarryTheirBit) {
  const struct {
    ObjectSourceType source;
    int bit;
    int32_t smoothing;
  } cases[] = {{srcGeneralQ, 3, 2}, {srcSingleQ, 4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bit);
    again();
    run(4, [&c](uint64_t turn) {
      if (turn == 1) object("PS1$Acq$v").setObjSrcType(c.source);
      if (turn == 1 || turn == 2) reply(*theConn[0], "v", static_cast<int32_t>(turn));
    });
    const std::vector<ToDpRecord> records = deliveredTo("D.v");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(records[0].bits.test(c.bit));
    EXPECT_EQ(records[0].smoothMode, c.smoothing);
    EXPECT_FALSE(records[1].bits.test(3));
    EXPECT_FALSE(records[1].bits.test(4));
    EXPECT_EQ(records[1].smoothMode, 1);
  }
}

// A turn that stands still counts itself and the queue, and takes nothing.
TEST_F(ValueRoad, TurnsThatStandStill) {
  const struct {
    const char* name;
    std::function<void()> stop;
  } cases[] = {
      {"locked", [] { theService->lockWorkProc(); }},
      {"backup",
       [] {
         theRsrc.m_cfgSuspOnBck = 1000;
         theRsrc.m_cSuspOnBck = 1;
       }},
      {"exit", [] { s_Exit = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    again();
    theRsrc.setArgs("-m 0x10000");
    std::vector<double> rows;
    int waiting = 0;
    run(3, [&](uint64_t turn) {
      if (turn == 1) {
        theConn[0]->invalidate();
        c.stop();
      }
      if (turn != 2) return;
      for (int row = 0; row < 8; ++row) rows.push_back(theService->m_stWorkProc->current(row));
      waiting = theReceiver.len();
    });
    theRsrc.m_cfgSuspOnBck = 0;
    theRsrc.m_cSuspOnBck = 0;
    qelDrvRsrce::forgetBackup();
    EXPECT_EQ(rows, (std::vector<double>{2, 0, 0, 1, 0, 0, 0, 0}));
    EXPECT_EQ(waiting, 1);
    EXPECT_TRUE(deliveredTo("D.v").empty());
  }
}

// Queues the value of v on the first connection, as a reply does.
void queueValue(int32_t value) {
  kivData data;
  data.insert("v", value);
  auto prop = std::make_unique<qelProp>(theConn[0], false);
  prop->addTags(data, "");
  qelConn::pushRecv(prop.release());
}

// Readings of the driver's clock left until it queues the value 2 on the first connection.
std::atomic<int> g_readsToQueue{0};

int64_t queueingClock() {
  if (g_readsToQueue > 0 && --g_readsToQueue == 0) queueValue(2);
  return PlatformClock::nowMs();
}

// A turn takes only what waited when it counted the queue: a property that
// arrives after that, while the turn reads the clock, waits for the next one.
TEST_F(ValueRoad, ATurnTakesOnlyWhatWaitedWhenItCounted) {
  ManClock::bind(&queueingClock);
  std::vector<std::string> delivered;
  int waiting = 0;
  run(20, [&](uint64_t turn) {
    // A turn reads the lock period's clock once a lock was taken.
    if (turn == 1) theService->lockWorkProc();
    if (turn == 15) {
      queueValue(1);
      // The turn's first reading comes before it counts the queue, the second after.
      g_readsToQueue = 2;
    }
    if (turn != 16) return;
    for (const ToDpRecord& record : deliveredTo("D.v")) delivered.push_back(shown(*record.value));
    waiting = theReceiver.len();
  });
  EXPECT_EQ(delivered, (std::vector<std::string>{"1"}));
  EXPECT_EQ(waiting, 1);
  const std::vector<ToDpRecord> records = deliveredTo("D.v");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(shown(*records[1].value), "2");
}

// Stopping during a delivery leaves the properties behind it undelivered,
// yet every taken property goes.
TEST_F(ValueRoad, ExitInTheMiddleOfATurn) {
  class ExitingApm : public IdleApm {
   public:
    ExitingApm() : IdleApm(0) {}
    bool in(iqelProp*, qelTag*, imapHw2Kiv*) override {
      s_Exit = true;
      return true;
    }
  };
  element("D.w", DPELEMENT_INT);
  address("D.w", "PS2$Acq$w", 1003);
  run(3, [](uint64_t turn) {
    if (turn != 1) return;
    theConn[0]->replaceAccess(new ExitingApm);
    reply(*theConn[0], "v", 1);
    reply(*theConn[1], "w", 2);
  });
  EXPECT_EQ(deliveredTo("D.v").size(), 1u);
  EXPECT_TRUE(deliveredTo("D.w").empty());
  EXPECT_EQ(theReceiver.len(), 0);
  EXPECT_EQ(theConn[1]->m_Receiver.len(), 0);
}

// Idle turns write the set results in order, move pseudo deliveries on, and
// once a second run the watchdog pass and the heartbeat.
TEST_F(ValueRoad, IdleTurns) {
  internal(theRsrc.m_cfgKivSetMess, "Drv.zavo_KivSetMess", DPELEMENT_TEXT);
  theRsrc.m_cfgPeriodManNum = 2000;
  internal(theRsrc.m_cfgDpManNum, "Drv.drv_Num", DPELEMENT_INT).period =
      std::make_unique<ManLogTimer>(theRsrc.m_cfgPeriodManNum, false);
  ZavoSim::registerWatchdog("PS1", "Acq");
  qelConn::pushSendResult("kivSet: first - ok");
  qelConn::pushSendResult("kivSet: second - ok");
  std::vector<int> watchdogs;
  run(250, [&watchdogs](uint64_t turn) {
    if (turn == 1) {
      kivData tags;
      tags.insert("v", int32_t{9});
      ZavoSim::pseudo("PS1", "Acq", tags);
      ASSERT_TRUE(ZavoSim::settle());
    }
    watchdogs.push_back(calls("apm::watchdog"));
  });
  theRsrc.m_cfgPeriodManNum = 10000;
  EXPECT_EQ(setsOf("Drv.zavo_KivSetMess"),
            (std::vector<std::string>{"kivSet: first - ok", "kivSet: second - ok"}));
  const std::vector<ToDpRecord> records = deliveredTo("D.v");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].value->formatValue(CharString()).str(), "9");
  // 250 turns of 10 ms: the passes at the start, after one and after two seconds.
  EXPECT_EQ(watchdogs.front(), 1);
  EXPECT_EQ(watchdogs[99], 1);
  EXPECT_EQ(watchdogs.back(), 3);
  // The heartbeat's period of two seconds has passed at the first pass and at the third.
  const std::string number = std::to_string(Resources::ownManId().getManNum());
  EXPECT_EQ(setsOf("Drv.drv_Num"), (std::vector<std::string>{number, number}));
}

// Qualified mappings get their own part of the tag; an invalidation names
// the tag once and reaches every mapping of it.
TEST_F(ReceiveRoad, QualifiedMappingsAndTheirInvalidation) {
  ZavoSim::addProperty("PS1", "Acq", 3600000);
  ZavoSim::addTag("PS1", "Acq", "tg", SimValue::parse(kivDataEntry::TYPE_DOUBLE_ARRAY, "0.5,1.5,2.5"),
                  SimGenerator::constant());
  element("D.q0", DPELEMENT_FLOAT);
  element("D.q1", DPELEMENT_FLOAT);
  element("D.q7", DPELEMENT_FLOAT);
  address("D.q0", "PS1$Acq:indexed$tg:0", 1005);
  address("D.q1", "PS1$Acq:indexed$tg:1", 1005);
  address("D.q7", "PS1$Acq:indexed$tg:7", 1005);
  run(30, [](uint64_t turn) {
    subscriberTurn();
    if (turn == 25) theConn[0]->invalidate();
  });
  const struct {
    const char* element;
    const char* value;  // null: the element is told invalid only
  } cases[] = {{"D.q0", "0.5"}, {"D.q1", "1.5"}, {"D.q7", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.element);
    const std::vector<ToDpRecord> records = deliveredTo(c.element);
    ASSERT_EQ(records.size(), c.value != nullptr ? 2u : 1u);
    if (c.value != nullptr) {
      ASSERT_NE(records[0].value, nullptr);
      EXPECT_EQ(records[0].value->formatValue(CharString()).str(), c.value);
    }
    EXPECT_TRUE(records.back().bits.test(2));
  }
}

// A failing conversion costs only its mapping: the turn goes on with the
// other mappings and properties, and every taken property goes. Only a
// connection that -f selects is named.
TEST_F(ReceiveRoad, ConversionThatThrowsCostsOnlyItsMapping) {
  for (const char* name : {"D.a", "D.b", "D.c", "D.d"}) element(name, DPELEMENT_INT);
  address("D.a", "PS1$Acq$a", 1003);
  address("D.b", "PS1$Acq$b", 1003);
  address("D.c", "PS2$Acq$c", 1003);
  address("D.d", "PS3$Acq$d", 1003);
  theRsrc.setArgs("-m 0 -f PS1*");
  ZavoSim::failOperation("apm::in", "PS1", SimFailure::Ex, "broken", 1);
  ZavoSim::failOperation("apm::in", "PS3", SimFailure::Ex, "broken", 1);
  const std::string out = printed([] {
    run(3, [](uint64_t turn) {
      if (turn != 1) return;
      for (qelConn* conn : theConn) {
        kivData data;
        for (const char* tag : {"a", "b", "c", "d"}) data.insert(tag, int32_t{4});
        conn->m_Reply->handleReply(NoRequest(), data);
      }
    });
  });
  EXPECT_NE(out.find("(ERRO"), std::string::npos);
  EXPECT_NE(out.find("qelHWService::workProc: PS1$Acq - broken"), std::string::npos) << out;
  EXPECT_EQ(out.find("PS3"), std::string::npos) << out;
  EXPECT_TRUE(deliveredTo("D.a").empty());
  EXPECT_TRUE(deliveredTo("D.d").empty());
  EXPECT_EQ(deliveredTo("D.b").size(), 1u);
  EXPECT_EQ(deliveredTo("D.c").size(), 1u);
  EXPECT_EQ(theReceiver.len(), 0);
  EXPECT_EQ(theConn[0]->m_Receiver.len(), 0);
}

}  // namespace
