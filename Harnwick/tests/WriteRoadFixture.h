#ifndef HARNWICK_TESTS_WRITEROADFIXTURE_H
#define HARNWICK_TESTS_WRITEROADFIXTURE_H

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "RoadFixture.h"
#include "qelProp.h"
#include "qelSender.h"

// Device PS1 with a synchronously set property "Setting" (Int "mode", Double
// "level", Float[] "points", String "name") and an asynchronously set one,
// "Async" (Int "mode"); the driver's set-result element; the work procedure
// never locked unless a test locks it.
class WriteRoadFixture : public RoadFixture {
 protected:
  void SetUp() override {
    RoadFixture::SetUp();
    theRsrc.m_cfgWPLockTime = 0;
    internal(theRsrc.m_cfgKivSetMess, "drv.setMess", DPELEMENT_TEXT);
    ZavoSim::addProperty("PS1", "Setting", 3600000);
    ZavoSim::addProperty("PS1", "Async", 3600000);
    const struct {
      const char* property;
      const char* tag;
      kivDataEntry::ValueType type;
      const char* value;
    } tags[] = {{"Setting", "mode", kivDataEntry::TYPE_INT, "0"},
                {"Setting", "level", kivDataEntry::TYPE_DOUBLE, "0"},
                {"Setting", "points", kivDataEntry::TYPE_FLOAT_ARRAY, "0"},
                {"Setting", "name", kivDataEntry::TYPE_STRING, "none"},
                {"Async", "mode", kivDataEntry::TYPE_INT, "0"}};
    for (const auto& t : tags) {
      ZavoSim::addTag("PS1", t.property, t.tag, SimValue::parse(t.type, t.value), SimGenerator::constant());
    }
  }

  void TearDown() override {
    theRsrc.m_cfgWPLockTime = 100;
    RoadFixture::TearDown();
  }

  // An output element with its address.
  static void output(const char* name, DpElementType type, const char* text, int32_t transformation) {
    element(name, type);
    address(name, text, transformation, 1);
  }

  // One sender pass, then the library's deliveries.
  static void sendQueued() {
    qelSender(*theService).pass();
    EXPECT_TRUE(ZavoSim::settle());
  }

  // sendQueued; what the pass printed.
  static std::string senderPass() { return printed(sendQueued); }

  // Runs `turns` turns: after the first the handles are opened and `write`
  // runs (a write as another manager goes out in the next turn); after each
  // the sender makes a pass. What the passes printed.
  static std::string runWriting(uint64_t turns, const std::function<void()>& write) {
    std::string out;
    run(turns, [&](uint64_t turn) {
      if (turn == 1) {
        subscriberTurn();
        write();
      }
      out += senderPass();
    });
    return out;
  }

  // The entries of a set as the property dumps show them.
  static std::string entries(const SimSetRequest& set) { return qelProp::asciiDump(set.entries).str(); }
};

#endif
