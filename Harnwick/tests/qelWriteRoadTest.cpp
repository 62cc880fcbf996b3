// The write road on the stand-ins: values that another manager writes to
// output elements, through the framework's output write, writeData, the send
// queue and the sender to the simulated device, and the set results back
// into the driver's set-result element.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DynVar.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "LoggedLine.h"
#include "ManLog.h"
#include "TextVar.hxx"
#include "WriteRoadFixture.h"
#include "qelHWObject.h"

namespace {

using WriteRoad = WriteRoadFixture;

std::shared_ptr<Variable> floats(std::initializer_list<double> items) {
  auto list = std::make_shared<DynVar>(FLOAT_VAR);
  for (double item : items) list->append(new FloatVar(item));
  return list;
}

// Every address is registered in one run, so that the addresses sharing a tag
// key are all linked when each value goes out; each write becomes one set, in
// the order written.
TEST_F(WriteRoad, ValuesReachTheDeviceAsSetRequests) {
  const struct {
    const char* name;
    const char* element;
    DpElementType type;
    const char* address;
    int32_t transformation;
    std::shared_ptr<Variable> value;
    bool async;
    const char* entries;
    const char* result;
  } cases[] = {
      {"scalar int", "D.mode", DPELEMENT_INT, "PS1$Setting$mode", 2003, std::make_shared<IntegerVar>(5), false,
       "\tmode <Int>: 5\n", "kivSet: PS1$Setting - ok"},
      {"qualified tag key", "D.modeQ", DPELEMENT_INT, "PS1$Setting$mode:q1:q2", 2003,
       std::make_shared<IntegerVar>(6), false, "\tmode <Int>: 6\n", "kivSet: PS1$Setting - ok"},
      {"double on a shared key", "D.level", DPELEMENT_FLOAT, "PS1$Setting$level", 2005,
       std::make_shared<FloatVar>(2.5), false, "\tlevel <Double>: 2.50000000000000000000\n", "kivSet: PS1$Setting - ok"},
      {"int on a shared key", "D.levelInt", DPELEMENT_INT, "PS1$Setting$level/x", 2003,
       std::make_shared<IntegerVar>(3), false, "\tlevel <Int>: 3\n",
       "kivSet: PS1$Setting - qelSetSync: type mismatch on tag level"},
      {"dynamic float", "D.points", DPELEMENT_DYNFLOAT, "PS1$Setting$points", 2006, floats({1.5, 2.5, 3.5}), false,
       "\tpoints <Float[]>: 1.500000000000, 2.500000000000, 3.500000000000\n", "kivSet: PS1$Setting - ok"},
      {"text", "D.name", DPELEMENT_TEXT, "PS1$Setting$name", 2008, std::make_shared<TextVar>("on"), false,
       "\tname <String>: on\n", "kivSet: PS1$Setting - ok"},
      {"asynchronous", "D.amode", DPELEMENT_INT, "PS1$Async$mode", 1003, std::make_shared<IntegerVar>(9), true,
       "\tmode <Int>: 9\n", "kivHandle: PS1$Async - ok"},
  };
  theRsrc.setArgs("-m 0x340000");
  for (const auto& c : cases) output(c.element, c.type, c.address, c.transformation);
  size_t next = 0;
  // The sending block's sent properties and tags, the connection's and the device's data sent.
  std::vector<double> rows;
  const uint64_t turns = 2 * std::size(cases) + 2;
  run(turns, [&](uint64_t turn) {
    if (turn == 1) subscriberTurn();
    // One write every other turn: each has gone out and been answered before the next.
    if (turn % 2 == 1 && next < std::size(cases)) {
      Platform::writeAsOtherManager(cases[next].element, *cases[next].value);
      ++next;
    }
    senderPass();
    if (turn < turns) return;
    const qelConn& setting = *theConn[0];
    rows = {theService->m_stSender->current(0), theService->m_stSender->current(1),
            setting.m_stKivProp->current(4), setting.m_qelDev->m_stKivDev->current(5)};
  });

  const std::vector<SimSetRequest> sets = ZavoSim::setRequests();
  ASSERT_EQ(sets.size(), std::size(cases));
  std::vector<std::string> results;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(sets[i].property, cases[i].async ? "Async" : "Setting");
    EXPECT_EQ(sets[i].async, cases[i].async);
    EXPECT_EQ(entries(sets[i]), cases[i].entries);
    results.push_back(cases[i].result);
  }
  EXPECT_EQ(setsOf("drv.setMess"), results);
  for (const WriteDataRecord& write : DriverPlatform::writeDataCalls()) EXPECT_TRUE(write.written);
  EXPECT_EQ(ZavoSim::values("PS1", "Setting").getString("name"), std::string("on"));
  // The refused set is not counted as sent.
  EXPECT_EQ(rows, (std::vector<double>{6, 6, 5, 6}));
}

}  // namespace
