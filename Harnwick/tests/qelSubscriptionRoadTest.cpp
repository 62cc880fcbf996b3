// Subscriptions on the receive road: the subscriber's turns between the main
// loop's turns, over the simulated library and framework.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "MonitorCalls.h"
#include "RoadFixture.h"
#include "SimValue.h"

namespace {

using SubscriptionRoad = RoadFixture;

// An address removed and added back before the subscriber's next turn ends
// subscribed: its element goes on getting values.
TEST_F(SubscriptionRoad, AddressRemovedAndAddedBackStaysSubscribed) {
  ZavoSim::addProperty("PS1", "Acq", 100);
  ZavoSim::addTag("PS1", "Acq", "v", SimValue::parse(kivDataEntry::TYPE_INT, "1"), SimGenerator::counter(1));
  element("D.v", DPELEMENT_INT);
  address("D.v", "PS1$Acq$v", 1003);
  size_t beforeEdit = 0;
  run(400, [&beforeEdit](uint64_t turn) {
    if (turn == 100) {
      DriverPlatform::removeAddress("D.v");
      address("D.v", "PS1$Acq$v", 1003);
      beforeEdit = deliveredTo("D.v").size();
      return;
    }
    subscriberTurn();
  });
  ASSERT_GT(beforeEdit, 0u);
  const std::vector<std::string> calls = monitorCalls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), "apm::monitorOn");
  // Updates every 100 ms for the 2.5 s after the second subscription.
  EXPECT_GE(deliveredTo("D.v").size(), beforeEdit + 20);
}

// An address removed, or moved to another device, leaves its connection
// without a mapping: once both queues have drained, the last library call for
// the old device ends its subscription, and the new device is subscribed.
TEST_F(SubscriptionRoad, ConnectionThatLostItsLastAddressIsUnsubscribed) {
  for (const char* movedTo : {"", "PS2"}) {
    SCOPED_TRACE(movedTo);
    TearDown();
    SetUp();
    for (const char* device : {"PS1", "PS2"}) {
      ZavoSim::addProperty(device, "Acq", 100);
      ZavoSim::addTag(device, "Acq", "v", SimValue::parse(kivDataEntry::TYPE_INT, "1"),
                      SimGenerator::counter(1));
    }
    element("D.v", DPELEMENT_INT);
    address("D.v", "PS1$Acq$v", 1003);
    const std::string moved = movedTo;
    run(200, [&moved](uint64_t turn) {
      if (turn == 100) {
        DriverPlatform::removeAddress("D.v");
        if (!moved.empty()) address("D.v", (moved + "$Acq$v").c_str(), 1003);
        return;
      }
      subscriberTurn();
    });
    {
      std::lock_guard<qelMutex> lock(mtxPvssAccess);
      EXPECT_EQ(theSubscr.len(), 0);
      EXPECT_EQ(theUnsubscr.len(), 0);
    }
    const std::vector<std::string> old = monitorCalls("PS1");
    EXPECT_EQ(old, (std::vector<std::string>{"apm::monitorOn", "apm::monitorOff"}));
    const std::vector<std::string> now = monitorCalls("PS2");
    EXPECT_EQ(now, moved.empty() ? std::vector<std::string>{} : std::vector<std::string>{"apm::monitorOn"});
  }
}

// An address of an element: given anew (removed, then added with `text`; an
// empty text only removes it), or the first one.
struct AddressText {
  const char* element;
  const char* text;
};

struct MoveCase {
  const char* name;
  std::vector<AddressText> addresses;
  std::vector<AddressText> edits;
  uint64_t editTurn;  // of the first edit; 1: before the subscriber's first turn
  std::map<std::string, std::vector<std::string>> calls;  // per device
};

// Only a subscription that was made is ended: an address moved, edited or
// removed ends no subscription of a handle that never opened, nor of one that
// the subscriber opened after the address had gone. PS1 to PS3 answer, PS9 is
// never reached.
TEST_F(SubscriptionRoad, AddressMovesEndOnlySubscriptionsThatWereMade) {
  const std::vector<std::string> on = {"apm::monitorOn"};
  const std::vector<std::string> onOff = {"apm::monitorOn", "apm::monitorOff"};
  const std::vector<std::string> none;
  const std::vector<MoveCase> cases = {
      {"moved before the first turn",
       {{"D.v", "PS1$Acq$v"}},
       {{"D.v", "PS2$Acq$v"}},
       1,
       {{"PS1", none}, {"PS2", on}}},
      {"moved after the first turn",
       {{"D.v", "PS1$Acq$v"}},
       {{"D.v", "PS2$Acq$v"}},
       50,
       {{"PS1", onOff}, {"PS2", on}}},
      {"moved away and back",
       {{"D.v", "PS1$Acq$v"}},
       {{"D.v", "PS2$Acq$v"}, {"D.v", "PS1$Acq$v"}},
       50,
       {{"PS1", {"apm::monitorOn", "apm::monitorOff", "apm::monitorOn"}}, {"PS2", none}}},
      // Each address linked asks for a subscription; the one left keeps it.
      {"one of two addresses of a device moved",
       {{"D.v", "PS1$Acq$v"}, {"D.w", "PS1$Acq$w"}},
       {{"D.w", "PS2$Acq$w"}},
       50,
       {{"PS1", {"apm::monitorOn", "apm::monitorOn"}}, {"PS2", on}}},
      {"moved twice",
       {{"D.v", "PS1$Acq$v"}},
       {{"D.v", "PS2$Acq$v"}, {"D.v", "PS3$Acq$v"}},
       50,
       {{"PS1", onOff}, {"PS2", none}, {"PS3", on}}},
      // The edit's subscription waits behind the first unsubscription; the
      // removal that follows queues a second one before the turn.
      {"edited, then removed, in one turn",
       {{"D.v", "PS1$Acq$v"}},
       {{"D.v", "PS1$Acq$v"}, {"D.v", ""}},
       50,
       {{"PS1", onOff}}},
      {"device never reached, its address edited",
       {{"D.v", "PS9$Acq$v"}},
       {{"D.v", "PS9$Acq$v"}},
       50,
       {{"PS9", none}}},
      {"device never reached, its address removed",
       {{"D.v", "PS9$Acq$v"}},
       {{"D.v", ""}},
       50,
       {{"PS9", none}}},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    for (const char* device : {"PS1", "PS2", "PS3"}) {
      ZavoSim::addProperty(device, "Acq", 100);
      for (const char* tag : {"v", "w"})
        ZavoSim::addTag(device, "Acq", tag, SimValue::parse(kivDataEntry::TYPE_INT, "1"),
                        SimGenerator::counter(1));
    }
    for (const AddressText& first : c.addresses) {
      element(first.element, DPELEMENT_INT);
      address(first.element, first.text, 1003);
    }
    const std::string out = printed([&c] {
      run(200, [&c](uint64_t turn) {
        // One edit a turn, taken by the framework in its next turn, and no
        // subscriber turn until the last was taken.
        if (turn >= c.editTurn && turn < c.editTurn + c.edits.size()) {
          const AddressText& edit = c.edits[turn - c.editTurn];
          DriverPlatform::removeAddress(edit.element);
          if (*edit.text != '\0') address(edit.element, edit.text, 1003);
          return;
        }
        subscriberTurn();
      });
    });
    for (const auto& [device, expected] : c.calls) EXPECT_EQ(monitorCalls(device), expected) << device;
    EXPECT_EQ(out.find("handle not open"), std::string::npos) << out;
  }
}

// Connections to devices the library does not know are retried for ever;
// only their first attempts keep the work procedure still, so a healthy
// device's values reach the platform beside a thousand of them.
TEST_F(SubscriptionRoad, HealthyDevicesDeliverBesideAThousandFailingOnes) {
  constexpr int FAILING = 1000;
  constexpr int PER_TURN = 10;
  // A failing connection tries again every second; -f keeps the failures out of the log.
  theRsrc.m_cfgMaxTime = 1000;
  theRsrc.setArgs("-m 0 -f none");
  ZavoSim::addProperty("PS1", "Acq", 100);
  ZavoSim::addTag("PS1", "Acq", "v", SimValue::parse(kivDataEntry::TYPE_INT, "1"), SimGenerator::counter(1));
  element("D.v", DPELEMENT_INT);
  address("D.v", "PS1$Acq$v", 1003);
  for (int i = 0; i < FAILING; ++i) element(("U.e" + std::to_string(i)).c_str(), DPELEMENT_INT);
  size_t settled = 0;
  run(400, [&settled](uint64_t turn) {
    // Queued over the first second, so that their retries fall into every later turn.
    for (uint64_t i = (turn - 1) * PER_TURN; i < turn * PER_TURN && i < FAILING; ++i) {
      address(("U.e" + std::to_string(i)).c_str(), ("U" + std::to_string(i) + "$Acq$v").c_str(), 1003);
    }
    if (turn == 150) settled = deliveredTo("D.v").size();
    subscriberTurn();
  });
  theRsrc.m_cfgMaxTime = 60000;
  EXPECT_EQ(theConn.len(), FAILING + 1);
  EXPECT_GT(calls("qelHandler::qelHandle"), 2 * FAILING);
  // Updates every 100 ms in the last 2.5 s.
  EXPECT_GE(deliveredTo("D.v").size(), settled + 20);
}

}  // namespace
