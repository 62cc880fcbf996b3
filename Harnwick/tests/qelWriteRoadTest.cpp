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

// A set the library refuses at once: the failure text as set result, both
// error rows, the values invalidated; the error line only for a connection
// that -f selects. The set is not tried again.
TEST_F(WriteRoad, RefusedSets) {
  const struct {
    const char* operation;
    const char* element;
    const char* filter;
    const char* result;
  } cases[] = {
      {"qelHandler::qelSetSync", "D.sync", "*", "kivSet: PS1$Setting - busy"},
      {"qelHandler::qelSetSync", "D.sync", "other", "kivSet: PS1$Setting - busy"},
      {"qelHandler::qelSetAsync", "D.async", "*", "kivSet: PS1$Async - busy"},
      {"qelHandler::qelSetAsync", "D.async", "other", "kivSet: PS1$Async - busy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.operation) + " " + c.filter);
    TearDown();
    SetUp();
    theRsrc.setArgs((std::string("-m 0x300000 -f ") + c.filter).c_str());
    output("D.sync", DPELEMENT_INT, "PS1$Setting$mode", 2003);
    output("D.async", DPELEMENT_INT, "PS1$Async$mode", 1003);
    ZavoSim::failOperation(c.operation, "PS1", SimFailure::Ex, "busy", 1);
    std::string out;
    std::vector<double> rows;
    bool invalidated = false;
    run(4, [&](uint64_t turn) {
      if (turn == 1) {
        subscriberTurn();
        Platform::writeAsOtherManager(c.element, IntegerVar(4));
      }
      out += senderPass();
      if (turn != 2) return;
      qelConn& conn = *theConn[std::string(c.element) == "D.sync" ? 0 : 1];
      rows = {conn.m_stKivProp->current(6), conn.m_qelDev->m_stKivDev->current(7)};
      invalidated = conn.m_Receiver.len() == 1 && conn.m_Receiver.get(0)->dpeInvalid;
    });
    EXPECT_EQ(setsOf("drv.setMess"), std::vector<std::string>{c.result});
    expectLogged(out, c.filter[0] == '*' ? c.result : "");
    EXPECT_EQ(out.find("(ERRO") != std::string::npos, c.filter[0] == '*') << out;
    EXPECT_EQ(rows, (std::vector<double>{1, 1}));
    EXPECT_TRUE(invalidated);
    EXPECT_TRUE(ZavoSim::setRequests().empty());
  }
}

// Writes queued while the work procedure is locked go out in queue order
// once cfgWPLockTime ms have passed since the lock.
TEST_F(WriteRoad, LockedWorkProcedureHoldsTheWrites) {
  theRsrc.m_cfgWPLockTime = 100;
  output("D.mode", DPELEMENT_INT, "PS1$Setting$mode", 2003);
  output("D.level", DPELEMENT_FLOAT, "PS1$Setting$level", 2005);
  std::vector<size_t> sent;
  run(3, [&](uint64_t turn) {
    if (turn == 1) {
      subscriberTurn();
      Platform::writeAsOtherManager("D.mode", IntegerVar(1));
      Platform::writeAsOtherManager("D.level", FloatVar(0.5));
      return;
    }
    if (turn != 2) return;
    ASSERT_EQ(theSender.len(), 2);
    theService->lockWorkProc();
    for (int64_t step : {0, 99, 1}) {
      PlatformClock::advance(step);
      senderPass();
      sent.push_back(ZavoSim::setRequests().size());
    }
  });
  EXPECT_EQ(sent, (std::vector<size_t>{0, 0, 2}));
  const std::vector<SimSetRequest> sets = ZavoSim::setRequests();
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(entries(sets[0]), "\tmode <Int>: 1\n");
  EXPECT_EQ(entries(sets[1]), "\tlevel <Double>: 0.50000000000000000000\n");
}

// The trace of a set: either set category, for a connection that -f
// selects, with the context data set of a connection that has one.
TEST_F(WriteRoad, TraceOfSets) {
  const struct {
    const char* args;
    const char* address;
    const char* trace;
  } cases[] = {
      {"-m 0x20 -f *", "PS1$Setting$mode", "Sync set Zavo propery PS1$Setting\n\tmode <Int>: 5\n"},
      {"-m 0x8 -f *", "PS1$Async$mode", "Async set Zavo propery PS1$Async\n\tmode <Int>: 5\n"},
      {"-m 0x28 -f *", "PS1$Setting::flt/x=long,7$mode",
       "Sync set Zavo propery PS1$Setting::flt/x=long,7, the context filter:\n\tx <Int>: 7\n\t________\n"
       "\tmode <Int>: 5\n"},
      {"-m 0x28 -f other", "PS1$Setting$mode", ""},
      {"-m 0x7fffffd7 -f *", "PS1$Setting$mode", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.args) + " " + c.address);
    TearDown();
    SetUp();
    theRsrc.setArgs(c.args);
    output("D.mode", DPELEMENT_INT, c.address, c.address[4] == 'A' ? 1003 : 2003);
    const std::string out = runWriting(3, [] { Platform::writeAsOtherManager("D.mode", IntegerVar(5)); });
    ASSERT_EQ(ZavoSim::setRequests().size(), 1u);
    if (*c.trace == '\0') {
      EXPECT_EQ(out.find("set Zavo propery"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find(std::string(") ") + c.trace), std::string::npos) << out;
    }
  }
}

// Values the driver cannot send: an address it does not know, a buffer too
// short for the values or without the holder the transformation makes.
TEST_F(WriteRoad, UnsendableValues) {
  const struct {
    const char* name;
    const char* address;
    uint16_t elements;
    uint16_t dlen;
    const char* line;
  } cases[] = {
      {"unknown address", "PS1$Setting$nosuch", 1, 4, "qelHWService::writeData: PS1$Setting$nosuch not exists"},
      {"short scalar buffer", "PS1$Setting$mode", 2, 4,
       "qelHWService::writeData: PS1$Setting$mode - bad output buffer"},
      {"short holder buffer", "PS1$Setting$points", 1, sizeof(void*) - 1,
       "qelHWService::writeData: PS1$Setting$points - bad output buffer"},
      {"no holder", "PS1$Setting$points", 1, sizeof(void*),
       "qelHWService::writeData: PS1$Setting$points - bad output buffer"},
  };
  output("D.mode", DPELEMENT_INT, "PS1$Setting$mode", 2003);
  output("D.points", DPELEMENT_DYNFLOAT, "PS1$Setting$points", 2006);
  run(1, [&](uint64_t) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      qelHWObject object;
      object.setAddress(c.address);
      object.setNumberOfElements(c.elements);
      object.setDlen(c.dlen);
      object.setData(new char[c.dlen]());
      bool written = true;
      const std::string out = printed([&] { written = theService->writeData(&object); });
      EXPECT_FALSE(written);
      expectLogged(out, c.line);
      EXPECT_NE(out.find("(ERRO"), std::string::npos);
      EXPECT_NE(object.getData(), nullptr) << "the framework frees the buffer";
    }
    EXPECT_EQ(theSender.len(), 0);
  });
}

}  // namespace
