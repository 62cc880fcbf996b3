// What the main thread removes or replaces while a worker thread is inside
// the library with it is retired, and freed when the call has returned.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "DrvHooks.h"
#include "HWMapperFixture.h"
#include "qelConnUse.h"
#include "qelHWService.h"
#include "qelQuerier.h"
#include "qelSubscriber.h"
#include "tcm.h"

namespace {

class ConnLifetimeThreads : public HWMapperFixture {
 protected:
  void SetUp() override {
    HWMapperFixture::SetUp();
    theService = &service_;
    theRsrc.m_cfgDefaultTCM = "plain";
    for (const char* device : {"PS1", "PS2"}) {
      ZavoSim::addProperty(device, "Acq", 3600000);
      ZavoSim::addTag(device, "Acq", "a", SimValue::parse(kivDataEntry::TYPE_INT, "1"),
                      SimGenerator::constant());
    }
  }

  void TearDown() override {
    ZavoSim::reset();
    theQuerier.clear();
    theReceiver.clear();
    HWMapperFixture::TearDown();
    theService = nullptr;
  }

  qelHWService service_;
};

TEST_F(ConnLifetimeThreads, MappingsAndMethodsInUseAreRetiredUntilTheCallsReturn) {
  // Each address carries one conversion method, which goes with its mapping.
  PeriphAddr* i2 = config("PS2$Acq$a/x", 2003);
  PeriphAddr* i1 = config("PS1$Acq$a/x", 1003);
  PeriphAddr* i3 = config("PS2$Acq$a/x", 2003);
  ASSERT_TRUE(add("A.i2", i2));
  ASSERT_TRUE(add("A.i1", i1));
  ASSERT_EQ(theConn.len(), 2);
  qelConn& polled = *theConn[0];
  qelConn& subscribed = *theConn[1];
  ASSERT_EQ(tcm::live(), 2);

  ZavoSim::hold("apm::monitorOn", "PS1");
  std::thread subscriber([] { qelSubscriber(*theService).turn(); });
  ASSERT_TRUE(ZavoSim::waitHeld("apm::monitorOn"));
  ASSERT_TRUE(polled.m_Ready);
  ZavoSim::hold("apm::syncGet", "PS2");
  {
    std::lock_guard<qelMutex> lock(mtxKivAccess);
    theQuerier.add(&polled);
  }
  std::thread querier([] { qelQuerier(*theService).pass(); });
  ASSERT_TRUE(ZavoSim::waitHeld("apm::syncGet"));

  // The subscribed connection loses the mapping its call uses; a new address
  // makes its acquisition method anew. The polled one gets a new method, then
  // loses both its elements.
  const apm* subscribedMethod = subscribed.m_Apm;
  const apm* polledMethod = polled.m_Apm;
  clr("A.i1", i1);
  ASSERT_TRUE(add("A.f", config("PS1$Acq$b/x", 1005)));
  ASSERT_TRUE(add("A.txt", i3));
  EXPECT_NE(subscribed.m_Apm, subscribedMethod);
  EXPECT_NE(polled.m_Apm, polledMethod);
  clr("A.i2", i2);
  clr("A.txt", i3);
  // Retired, not freed: two mappings with their conversion methods, beside the new one.
  EXPECT_EQ(tcm::live(), 3);

  ZavoSim::open("apm::monitorOn");
  ZavoSim::open("apm::syncGet");
  subscriber.join();
  querier.join();
  EXPECT_EQ(tcm::live(), 1);
  EXPECT_EQ(polled.m_hwMaps.len(), 0);
  EXPECT_EQ(subscribed.m_hwMaps.len(), 1);
  // The read went through and was queued.
  EXPECT_EQ(polled.m_Receiver.len(), 1);
}

}  // namespace
