/*
 * Tests the manager's main loop. Each dev1 property gets a ScriptedAccess that records its sets
 * into the shared events_ list. Client sets are queued on the server, and a turn or serve of the
 * root manager drains that queue. Each set's answer appends an "eof" event, so the list shows both
 * the order sets are applied in and when each one is finished. The cases cover queue order, a
 * failing set, an exit while the queue drains, and the statistics block printed after an interval.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FloatVar.hxx"
#include "Platform.hxx"
#include "PublishFixture.h"

namespace {

// Records each set it is given; `onSet` may throw or stop the manager.
class ScriptedAccess : public apmDataAccess {
 public:
  // events is held by reference, so the fixture's vector must outlive every access built on it.
  ScriptedAccess(qelProp* prop, std::vector<std::string>& events, std::function<void()> onSet)
      : apmDataAccess(prop), m_Events(events), m_OnSet(std::move(onSet)) {}

  void set(const kivData&, const kivData&, bool sync) override {
    // The set is recorded before onSet runs, so a set that throws still shows in the events.
    m_Events.push_back(std::string("set ") + prop()->name() + (sync ? "" : " async"));
    if (m_OnSet) m_OnSet();
  }

 private:
  std::vector<std::string>& m_Events;
  std::function<void()> m_OnSet;
};

class MainLoopTest : public PublishFixture {
 protected:
  void addProperty(const char* name, std::function<void()> onSet = nullptr) {
    qelServer* server = theServer;
    qelDev* device = server->dev(server->add("dev1"));
    zavolibsAttachDda2Prop(new ScriptedAccess(device->prop(device->add(name)), events_, std::move(onSet)));
  }

  // A client set of dev1$<name>; its answer is recorded as the set's end.
  void queueSet(const char* name) {
    auto set = std::make_unique<qelServer::SetRequest>();
    set->prop = property("dev1", name);
    const std::string ended = std::string("eof ") + name;
    // ended is captured by value, so the name outlives queueSet.
    set->answer = [this, ended](const std::string&) { events_.push_back(ended); };
    theServer.load()->queueSet(std::move(set));
  }

  static int aliveWrites() {
    int count = 0;
    // Counts the Set requests the platform has seen. The exit test uses this to show no alive
    // counter was written.
    for (const DpRequest& request : Platform::requests()) count += request.kind == DpRequestKind::Set ? 1 : 0;
    return count;
  }

  std::vector<std::string> events_;
};

const std::vector<std::string> kThreeSets = {"set a", "eof a", "set b", "eof b", "set c", "eof c"};

TEST_F(MainLoopTest, QueuedSetsAreAppliedInQueueOrderEachThenFinished) {
  for (const char* name : {"a", "b", "c"}) addProperty(name);
  for (const char* name : {"b", "a", "c"}) queueSet(name);
  // One turn drains the whole queue in queue order (b, a, c), not in the order the properties were
  // added.
  root_->turn();
  EXPECT_EQ(events_, (std::vector<std::string>{"set b", "eof b", "set a", "eof a", "set c", "eof c"}));
  EXPECT_EQ(theServer.load()->setQueueSize(), 0u);
}

struct FailedSetCase {
  const char* name;
  std::function<void()> fail;
  const char* printed;
};

class FailedSet : public MainLoopTest, public ::testing::WithParamInterface<FailedSetCase> {};

TEST_P(FailedSet, IsLoggedFinishedAndTheNextOneApplied) {
  addProperty("a");
  addProperty("b", GetParam().fail);
  addProperty("c");
  for (const char* name : {"a", "b", "c"}) queueSet(name);
  const std::string out = printed([&] { root_->turn(); });
  EXPECT_EQ(untimed(out), GetParam().printed);
  // The failing set is still finished through its answer, and c after it is applied.
  EXPECT_EQ(events_, kThreeSets);
}

// An exception that is neither a property nor a manager failure (throw 0) is logged with the
// property name and a fixed text.
const FailedSetCase kFailedSets[] = {
    {"PropertyAccess", [] { throw srvPropEx("dev1$b is locked"); }, "(ERRO) dev1$b is locked\n"},
    {"AnyManagerFailure", [] { throw ManException("broken"); }, "(ERRO) broken\n"},
    {"BadIndex", [] { throw 0; }, "(ERRO) dev1$b - no description\n"},
};

INSTANTIATE_TEST_SUITE_P(MainLoop, FailedSet, ::testing::ValuesIn(kFailedSets),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainLoopTest, ExitDuringADrainEndsTheLoopAfterThatTurn) {
  addProperty("a", [] { s_Exit = true; });
  for (const char* name : {"b", "c"}) addProperty(name);
  for (const char* name : {"a", "b", "c"}) queueSet(name);
  const int64_t before = PlatformClock::nowMs();
  root_->serve();
  EXPECT_EQ(events_, kThreeSets);
  // Each dispatch moves the virtual clock one millisecond, so before + 1 shows that serve made a
  // single turn. It stopped after the exit flag was set midway through the drain, yet all three
  // sets had run.
  EXPECT_EQ(PlatformClock::nowMs(), before + 1) << "one dispatch";
  EXPECT_EQ(aliveWrites(), 0) << "no alive counter while stopping";
}

TEST_F(MainLoopTest, StatisticsBlockShowsTheCallbacksAndQueueLengths) {
  // 0x10000 turns on the statistics block, and an interval setting of 1 shows as 1000 msec in the
  // output.
  g_logShowStatistics = 0x10000;
  g_logInTimePeriod = 1;
  // The measured interval starts now, with nothing waiting to be shown.
  root_->m_stPvss->set(true);
  root_->m_stPvss->reset();
  publish("dev1", {"dpe=Plant.level", "property=level", "direction=out", "value=double", "time=longlong"});
  // Serving without the library's threads: the updates stay queued.
  theServer.load()->serve(true);
  Platform::writeAsOtherManager("Plant.level", FloatVar(3.5));
  Platform::writeAsOtherManager("Plant.level", FloatVar(4.5));
  std::string out;
  // Turns until the block is printed, capped at 2000 turns so the test cannot hang.
  for (int turn = 0; turn < 2000 && out.empty(); ++turn) out = printed([&] { root_->turn(); });
  // The single answer callback comes from the read made while publishing, after the reset. The two
  // hotlinks come from the two writes, which are still waiting in the async queue.
  EXPECT_EQ(out,
            "(STAT at 2012.02.22 21:23:29.045) Manager operation/stability statistics (within 1000 msec)\n"
            "\n"
            "      number of PVSS answer callbacks: 1\n"
            "     number of PVSS hotlink callbacks: 2\n"
            "  KIV async update queue current size: 2\n"
            "KIV sync/async set queue current size: 0\n"
            "\n");
}

}  // namespace
