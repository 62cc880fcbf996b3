#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "IntegerVar.hxx"
#include "PlatformFixture.hxx"

namespace {

// Writes from another thread are safe and their hotlinks still arrive on the
// dispatching thread (real clock: dispatch waits and wakes up).
TEST(ManagerThreads, WritesFromAnotherThreadArriveInTheDispatchingThread) {
  Platform::reset();
  PlatformClock::useSystem();
  const DpIdentifier id = Platform::store().addElement("T.value", DPELEMENT_INT);
  Recorder recorder;
  DpIdentList ids;
  ids.append(id);
  ASSERT_TRUE(Manager::dpConnect(ids, Manager::eventId, &recorder, false));
  constexpr int kWrites = 50;
  std::thread writer([] {
    for (int i = 1; i <= kWrites; ++i) Platform::writeAsOtherManager("T.value", IntegerVar(i));
  });
  // Bounded, so that lost hotlinks fail the test instead of hanging it.
  for (int round = 0; round < 2000 && recorder.hotlinks.size() < kWrites; ++round) Manager::dispatch(0, 5000);
  writer.join();
  ASSERT_EQ(recorder.hotlinks.size(), size_t{kWrites});
  for (const Received& hotlink : recorder.hotlinks) EXPECT_EQ(hotlink.thread, std::this_thread::get_id());
  EXPECT_EQ(*recorder.hotlinks.back().values.at(0), IntegerVar(kWrites));
  Platform::reset();
}

}  // namespace
