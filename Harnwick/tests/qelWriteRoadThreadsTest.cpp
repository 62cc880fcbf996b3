// The sender thread itself, setting values that the main thread keeps
// writing while it also removes and re-adds the address of one of them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "IntegerVar.hxx"
#include "WriteRoadFixture.h"

namespace {

using WriteRoadThreads = WriteRoadFixture;

TEST_F(WriteRoadThreads, SenderSetsWhileTheMainThreadChangesAddresses) {
  constexpr int WRITES = 20;
  AddressConfig moving;
  moving.element = "D.level";
  moving.address = "PS1$Setting$level";
  moving.transformationType = 2003;
  moving.mode = 1;
  output("D.mode", DPELEMENT_INT, "PS1$Setting$mode", 2003);
  element("D.level", DPELEMENT_INT);
  qelHWService::Thread sender;
  size_t sets = 0;
  run(2 * WRITES + 2, [&](uint64_t turn) {
    if (turn == 1) {
      subscriberTurn();
      void* service = theService;
      sender.run(&qelHWService::kivSender, 1, &service);
      qelDrvRsrce::clearInit();
    }
    if (turn % 2 == 1 && turn < 2 * WRITES) {
      Platform::writeAsOtherManager("D.mode", IntegerVar(static_cast<int32_t>(turn)));
      DriverPlatform::addAddress(moving);
    } else {
      DriverPlatform::removeAddress("D.level");
    }
    if (turn < 2 * WRITES + 2) return;
    // Bounded: the thread sends within milliseconds of real time.
    for (int i = 0; i < 1000 && ZavoSim::setRequests().size() < WRITES; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    sets = ZavoSim::setRequests().size();
    s_Exit = true;
    sender.join();
  });
  EXPECT_EQ(sets, size_t{WRITES});
}

}  // namespace
