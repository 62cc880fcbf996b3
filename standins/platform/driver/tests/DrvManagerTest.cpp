/*
 * Runs the driver manager end to end on a virtual clock. The fixture resets the platform and the
 * error handler, seeds the data-point store, configures addresses, and runs FakeManager's
 * mainProcedure for a fixed number of turns. Tests inject actions inside a turn through
 * log.onWorkProc and between turns through DriverPlatform::setBetweenTurns. They then check the
 * recorded hook calls, the toDp, toPeriph and writeData records, the stored values, and the counts
 * of live CountedObject and IntTransformation instances. The exit handler collects exit codes into
 * exitCodes instead of ending the process.
 */
#include "DrvManager.hxx"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>

#include "DriverPlatform.hxx"
#include "ErrHdl.hxx"
#include "FakeDriver.hxx"
#include "Platform.hxx"
#include "PlatformClock.hxx"
#include "TextVar.hxx"

namespace {

// The virtual clock starts at this millisecond, so times taken from the clock during a run are
// measured from it.
constexpr int64_t kStartMs = 1000000;

DynVar intList(std::initializer_list<int32_t> items) {
  DynVar list(INTEGER_VAR);
  for (int32_t item : items) list.append(IntegerVar(item));
  return list;
}

class DriverRun : public ::testing::Test {
 protected:
  // Dev.in starts at 7 and Dev.sons at {1, 2, 3}. Drv.args is written as another manager's value
  // "-m 1", which StartUpOrder expects as the first value of the internal element.
  void SetUp() override {
    DriverPlatform::reset();
    ErrHdl::reset();
    PlatformClock::useVirtual(kStartMs);
    DpStore& store = Platform::store();
    store.addElement("Drv.args", DPELEMENT_TEXT);
    store.write(store.addElement("Dev.in", DPELEMENT_INT), IntegerVar(7), TimeVar());
    store.addElement("Dev.list", DPELEMENT_DYNINT);
    store.addElement("Dev.out", DPELEMENT_INT);
    store.write(store.addElement("Dev.sons", DPELEMENT_INTARRAY), intList({1, 2, 3}), TimeVar());
    Platform::writeAsOtherManager("Drv.args", TextVar("-m 1"));
    // The handler captures this, so it is valid only while the fixture is alive.
    Manager::setExitHandler([this](int code) { exitCodes.push_back(code); });
  }
  void TearDown() override {
    DriverPlatform::reset();
    PlatformClock::useSystem();
  }

  // Adds an address with transformation type 1003 and the default subindex. The poll period
  // defaults to 0.
  static void address(const char* element, const char* text, uint8_t mode, uint32_t pollMs = 0) {
    AddressConfig config;
    config.element = element;
    config.address = text;
    config.transformationType = 1003;
    config.mode = mode;
    config.pollMs = pollMs;
    DriverPlatform::addAddress(config);
  }

  // Each run builds a new FakeManager sharing the same log, so a test can run several times after
  // resetting with SetUp.
  void run(uint64_t turns) {
    DriverPlatform::stopAfterTurns(turns);
    FakeManager manager(log);
    manager.mainProcedure(0, nullptr);
  }

  // Calls `action` once, in the workProc of turn `turn` (from 1).
  void onTurn(uint64_t turn, std::function<void()> action) {
    // seen counts workProc calls inside the mutable lambda, so action runs only on the turn-th
    // call. Assigning replaces any earlier onWorkProc.
    log.onWorkProc = [this, turn, action, seen = uint64_t{0}]() mutable {
      if (++seen == turn) action();
    };
  }

  // A 32-bit integer through `toDp` to the elements of `address`.
  static void sendOne(const char* address, int32_t value = 1) {
    // data takes ownership of the 4-byte buffer. target carries only the address used to find the
    // configured elements.
    HWObject data, target;
    char* buffer = new char[4];
    memcpy(buffer, &value, 4);
    data.setData(buffer);
    data.setDlen(4);
    data.setNumberOfElements(1);
    target.setAddress(address);
    DrvManager::getSelfPtr()->toDp(&data, &target);
  }

  static int32_t intAt(const char* name) {
    // Assumes the element holds an IntegerVar, which holds for the integer elements seeded in
    // SetUp.
    return static_cast<const IntegerVar&>(*Platform::store().read(name)).getValue();
  }

  // The hooks of start-up and end, in the order called.
  static std::vector<std::string> mainHooks() {
    // Keeps only the start-up and end hooks, in call order, so hooks recorded for values or
    // configurations do not disturb the comparisons.
    static const std::set<std::string> kMain = {"install_HWMapper", "install_HWService", "addDpPa",  "initialize",
                                                "setDpIdentifier",  "allIdsGot",         "answer4DpId", "start",
                                                "workProc",         "stop"};
    std::vector<std::string> hooks = DriverPlatform::hookCalls();
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [](const std::string& hook) { return !kMain.count(hook); }),
                hooks.end());
    return hooks;
  }

  DriverLog log;
  FakeRsrce rsrc;
  std::vector<int> exitCodes;
};

TEST_F(DriverRun, StartUpOrder) {
  using Hooks = std::vector<std::string>;
  const Hooks head = {"install_HWMapper", "install_HWService", "addDpPa", "initialize"};
  const Hooks resolved = {"setDpIdentifier", "allIdsGot", "answer4DpId", "start"};
  const Hooks tail = {"workProc", "stop"};
  auto join = [](std::initializer_list<Hooks> parts) {
    Hooks all;
    for (const Hooks& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  struct Case {
    const char* name;
    bool initializeResult, startResult;
    std::vector<CharString> internal;
    int missingRounds;
    Hooks want;
    int exitCode;
    size_t firstValues;
  };
  // If initialize fails, the run stops after head with exit 1 and no first values. If start fails,
  // no workProc or stop follows, and the exit is 1. A name the store lacks gets its own
  // setDpIdentifier call, and start-up still goes on. With one missing round, allIdsGot is
  // answered false once, then resolution runs again.
  const Case cases[] = {
      {"normal", true, true, {"Drv.args"}, 0, join({head, resolved, tail}), 0, 1},
      {"initialize false", false, true, {"Drv.args"}, 0, head, 1, 0},
      {"start false", true, false, {"Drv.args"}, 0, join({head, resolved}), 1, 1},
      {"name the store lacks",
       true,
       true,
       {"Drv.args", "Drv.missing"},
       0,
       join({head, {"setDpIdentifier", "setDpIdentifier", "allIdsGot", "answer4DpId", "start"}, tail}),
       0,
       1},
      {"allIdsGot false once",
       true,
       true,
       {"Drv.args"},
       1,
       join({head, {"setDpIdentifier", "allIdsGot"}, resolved, tail}),
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // SetUp runs once for the whole test, so the records, results and names are reset for each
    // case.
    DriverPlatform::clearRecords();
    exitCodes.clear();
    log.initializeResult = c.initializeResult;
    log.startResult = c.startResult;
    rsrc.setNames(c.internal);
    rsrc.missingRounds = c.missingRounds;
    rsrc.firstValues.clear();
    address("Dev.in", "A$in", 2);

    run(1);

    EXPECT_EQ(mainHooks(), c.want);
    EXPECT_EQ(exitCodes, std::vector<int>{c.exitCode});
    ASSERT_EQ(rsrc.firstValues.size(), c.firstValues);
    if (c.firstValues > 0) {
      EXPECT_EQ(*rsrc.firstValues[0], TextVar("-m 1"));
    }
    // Every id after the first stays null: Drv.missing, for one, has no element in the store.
    for (size_t i = 1; i < rsrc.ids.size(); ++i) EXPECT_TRUE(rsrc.ids[i].isNull());
  }
}

TEST_F(DriverRun, DuePollGroupsAreReadAddressByAddress) {
  address("Dev.in", "A$in", 4, 50);
  address("Dev.list", "A$list", 4, 50);
  run(10);  // 10 ms of platform time per turn
  const std::pair<CharString, ObjectSourceType> polledIn{"A$in", srcPolled}, polledList{"A$list", srcPolled};
  // Each address is polled with srcPolled, in the order its configuration was added.
  EXPECT_EQ(log.queries, (std::vector<std::pair<CharString, ObjectSourceType>>{polledIn, polledList}));
}

TEST_F(DriverRun, ToDpWritesTheConvertedValueWithItsTime) {
  struct Case {
    const char* name;
    const char* element;
    std::vector<int32_t> items;  // empty: no buffer
    bool invalid;
    int64_t orgSeconds;  // 0: the default time
    std::shared_ptr<Variable> stored;
    bool recorded;
  };
  // With the invalid bit, the element keeps its 7 and the record holds no value. Without a buffer,
  // the value converts as length 0 and gives 0. A dynamic element gets every item appended.
  const Case cases[] = {
      {"plain", "Dev.in", {42}, false, 100, std::make_shared<IntegerVar>(42), true},
      {"invalid bit keeps the value", "Dev.in", {42}, true, 100, std::make_shared<IntegerVar>(7), false},
      {"no buffer converts as length 0", "Dev.in", {}, false, 0, std::make_shared<IntegerVar>(0), true},
      {"dynamic element, items appended", "Dev.list", {1, 2, 3}, false, 0,
       std::make_shared<DynVar>(intList({1, 2, 3})), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one test, so each case resets the fixture itself and calls TearDown at its
    // end.
    SetUp();
    address(c.element, "A$value", 2);
    bool sent = false;
    int64_t sentAtMs = 0;
    onTurn(1, [&] {
      sentAtMs = PlatformClock::nowMs();
      HWObject data, target;
      if (!c.items.empty()) {
        char* buffer = new char[4 * c.items.size()];
        memcpy(buffer, c.items.data(), 4 * c.items.size());
        data.setData(buffer);
        data.setDlen(static_cast<uint16_t>(4 * c.items.size()));
      }
      // At least one element is reported even when there is no buffer.
      data.setNumberOfElements(static_cast<uint16_t>(std::max<size_t>(c.items.size(), 1)));
      // With orgSeconds 0, toDp takes the clock's time at sending. With 100, the expected time is
      // 100 * 1000 = 100000 ms.
      if (c.orgSeconds) data.setOrgTime(TimeVar(c.orgSeconds, 0));
      if (c.invalid) data.setSbit(HWObject::INVALID_BIT);
      DrvManager::setSmoothMode(2);
      target.setAddress("A$value");
      sent = DrvManager::getSelfPtr()->toDp(&data, &target);
      // An address with no configuration is refused, and it adds no record: only one toDp record
      // is expected.
      target.setAddress("A$unknown");
      EXPECT_FALSE(DrvManager::getSelfPtr()->toDp(&data, &target));
    });
    run(2);

    EXPECT_TRUE(sent);
    const auto stored = Platform::store().read(c.element);
    EXPECT_TRUE(stored->isEqual(*c.stored)) << stored->formatValue().c_str();
    const auto calls = DriverPlatform::toDpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].value != nullptr, c.recorded);
    EXPECT_EQ(calls[0].bits.test(HWObject::INVALID_BIT), c.invalid);
    EXPECT_EQ(calls[0].smoothMode, 2);
    const int64_t wantMs = c.orgSeconds ? c.orgSeconds * 1000 : sentAtMs;
    EXPECT_EQ(calls[0].time.toMilliSeconds(), wantMs);
    DpIdentifier id;
    ASSERT_TRUE(Platform::store().getId(c.element, id));
    // The invalid bit also lands in the element's status word at the same bit position.
    EXPECT_EQ((Platform::store().getStatus(id) >> HWObject::INVALID_BIT) & 1, c.invalid ? 1u : 0u);
    TearDown();
  }
}

TEST_F(DriverRun, RecordsKeepTheNewest) {
  address("Dev.in", "A$value", 2);
  const auto last = static_cast<int32_t>(DriverPlatform::MAX_RECORDS);
  onTurn(1, [last] {
    // Sends MAX_RECORDS + 1 values, 0 to last. The oldest (0) is dropped, so the records run from
    // 1 to last, while the element still ends at last.
    for (int32_t value = 0; value <= last; ++value) sendOne("A$value", value);
  });
  run(2);

  const auto calls = DriverPlatform::toDpCalls();
  ASSERT_EQ(calls.size(), DriverPlatform::MAX_RECORDS);
  EXPECT_EQ(*calls.front().value, IntegerVar(1));
  EXPECT_EQ(*calls.back().value, IntegerVar(last));
  EXPECT_EQ(intAt("Dev.in"), last);
}

// Switched off, the records stay empty while values still reach their
// elements; a reset switches them on again.
TEST_F(DriverRun, RecordsSwitchedOffStayEmpty) {
  // Once records are switched off, they stay off for this run. The TearDown/SetUp below resets
  // them to on.
  DriverPlatform::keepRecords(false);
  address("Dev.in", "A$value", 2);
  onTurn(1, [] { sendOne("A$value", 5); });
  run(2);
  EXPECT_EQ(intAt("Dev.in"), 5);
  EXPECT_TRUE(DriverPlatform::toDpCalls().empty());
  EXPECT_TRUE(DriverPlatform::hookCalls().empty());

  TearDown();
  SetUp();
  address("Dev.in", "A$value", 2);
  onTurn(1, [] { sendOne("A$value", 6); });
  run(2);
  EXPECT_EQ(DriverPlatform::toDpCalls().size(), 1u);
  EXPECT_FALSE(DriverPlatform::hookCalls().empty());
}

TEST_F(DriverRun, ChangedOutputElementsAreWritten) {
  struct Case {
    const char* name;
    const char* element;
    std::shared_ptr<Variable> value;
    std::vector<uint16_t> subindices;
    std::vector<int32_t> data;
  };
  // A plain element converts once at subindex 0. An array converts son by son at subindices 0, 1
  // and 2 into a single 12-byte write of 3 elements. A dynamic element converts the whole value
  // once, giving the one item its transformation writes.
  const Case cases[] = {
      {"plain", "Dev.out", std::make_shared<IntegerVar>(9), {0}, {9}},
      {"array, son by son", "Dev.sons", std::make_shared<DynVar>(intList({5, 6, 7})), {0, 1, 2}, {5, 6, 7}},
      {"dynamic, the whole value once", "Dev.list", std::make_shared<DynVar>(intList({4, 4})), {0}, {1002}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    address(c.element, "A$out", 1);
    int objectsAfterWrite = -1, transformationsAfterWrite = -1;
    onTurn(1, [&] { Platform::writeAsOtherManager(c.element, *c.value); });
    // Counts between turns 1 and 2. Only the registered object and the address's own
    // transformation may be left, so the copies made for the write must already be deleted.
    DriverPlatform::setBetweenTurns([&](uint64_t turns) {
      if (turns != 1) return;
      objectsAfterWrite = CountedObject::alive;
      transformationsAfterWrite = IntTransformation::alive;
    });
    run(2);

    const auto toPeriph = DriverPlatform::toPeriphCalls();
    std::vector<uint16_t> subindices;
    for (const ToPeriphRecord& call : toPeriph) subindices.push_back(call.subindex);
    EXPECT_EQ(subindices, c.subindices);
    const auto writes = DriverPlatform::writeDataCalls();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].address, "A$out");
    EXPECT_EQ(writes[0].type, 1003);
    EXPECT_EQ(writes[0].elements, c.data.size());
    EXPECT_EQ(writes[0].dlen, 4 * c.data.size());
    // Reads the written bytes back as 32-bit items to compare them with c.data.
    std::vector<int32_t> data(writes[0].data.size() / 4);
    memcpy(data.data(), writes[0].data.data(), 4 * data.size());
    EXPECT_EQ(data, c.data);
    EXPECT_TRUE(writes[0].written);
    EXPECT_EQ(objectsAfterWrite, 1) << "only the registered object is left";
    EXPECT_EQ(transformationsAfterWrite, 1) << "only the address's own transformation is left";
    TearDown();
  }
}

// A value that arrived through toDp is not written back out. The other manager's later write is,
// with the 4 bytes of the integer 3.
TEST_F(DriverRun, ValuesOfToDpAreNoOutputWrites) {
  address("Dev.in", "A$inout", 5);
  onTurn(1, [] { sendOne("A$inout"); });
  DriverPlatform::setBetweenTurns([](uint64_t turns) {
    if (turns == 2) Platform::writeAsOtherManager("Dev.in", IntegerVar(3));
  });
  run(4);
  EXPECT_EQ(DriverPlatform::toDpCalls().size(), 1u);
  const auto writes = DriverPlatform::writeDataCalls();
  ASSERT_EQ(writes.size(), 1u) << "only the other manager's value goes out";
  EXPECT_EQ(writes[0].data, (std::vector<char>{3, 0, 0, 0}));
  EXPECT_EQ(intAt("Dev.in"), 3);
}

TEST_F(DriverRun, AToDpThatTheElementConvertsIsNoOutputWrite) {
  Platform::store().addElement("Dev.real", DPELEMENT_FLOAT);
  address("Dev.real", "A$real", 5);
  onTurn(1, [] {
    sendOne("A$real");
  });
  run(3);
  EXPECT_EQ(DriverPlatform::toDpCalls().size(), 1u);
  // The element stores the integer as a float, and that float still counts as the echo of the
  // toDp.
  EXPECT_TRUE(DriverPlatform::toPeriphCalls().empty()) << "the float the element holds is the integer's echo";
}

// The other manager's write comes before the toDp and must still go out, carrying 3 rather than
// the echoed 1.
TEST_F(DriverRun, AnotherManagersWriteBeforeAToDpStillGoesOut) {
  address("Dev.in", "A$inout", 5);
  DriverPlatform::setBetweenTurns([](uint64_t turns) {
    if (turns == 1) Platform::writeAsOtherManager("Dev.in", IntegerVar(3));
  });
  onTurn(2, [] {
    sendOne("A$inout");
  });
  run(4);
  const auto writes = DriverPlatform::writeDataCalls();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].data, (std::vector<char>{3, 0, 0, 0})) << "the other manager's value, not the echo";
}

TEST_F(DriverRun, NoConnectedAnswerObjectIsLeftBehind) {
  rsrc.setNames({"Drv.args"});
  address("Dev.out", "A$out", 1);
  run(2);
  EXPECT_TRUE(Platform::forgottenAnswerObjects().empty());
}

// The first value of Drv.args is handed over as a first value. Its change during turn 1 arrives
// through hotLink2Internal instead.
TEST_F(DriverRun, LaterValuesOfInternalElementsGoToHotLink2Internal) {
  rsrc.setNames({"Drv.args"});
  onTurn(1, [] { Platform::writeAsOtherManager("Drv.args", TextVar("-m 2")); });
  run(3);
  ASSERT_EQ(rsrc.firstValues.size(), 1u);
  EXPECT_EQ(*rsrc.firstValues[0], TextVar("-m 1"));
  ASSERT_EQ(log.hotlinks.size(), 1u);
  EXPECT_EQ(*log.hotlinks[0], TextVar("-m 2"));
}

TEST_F(DriverRun, QueriesAndRedundancyReachTheService) {
  address("Dev.in", "A$in", 3);
  DriverPlatform::singleQuery("A$in");
  DriverPlatform::generalQuery();
  DriverPlatform::setRedundancy(1);
  // Setting the same redundancy again between turns is no change, so only one report reaches the
  // service.
  DriverPlatform::setBetweenTurns([](uint64_t) { DriverPlatform::setRedundancy(1); });  // no change
  run(3);
  EXPECT_EQ(log.queries, (std::vector<std::pair<CharString, ObjectSourceType>>{{"A$in", srcSingleQ}}));
  EXPECT_EQ(log.generalQueries, 1);
  EXPECT_EQ(log.redundancy, std::vector<uint32_t>{1});
}

TEST_F(DriverRun, SigtermEndsTheMainLoopAndStopRuns) {
  // Raised before the run, the signal ends the loop after one workProc, although 100 turns are
  // allowed. stop still runs, and the exit code is 0.
  DriverPlatform::raiseSignal(SIGTERM);
  run(100);
  const std::vector<std::string> hooks = mainHooks();
  EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "workProc"), 1);
  EXPECT_EQ(hooks.back(), "stop");
  EXPECT_EQ(exitCodes, std::vector<int>{0});
}

// Removing Dev.in clears its entry once. Adding Dev.out makes the second addDpPa, after the one at
// start-up. After turn 2 the mapper holds a single configuration.
TEST_F(DriverRun, ConfigurationsChangeWhileRunning) {
  address("Dev.in", "A$in", 2);
  onTurn(1, [] {
    DriverPlatform::removeAddress("Dev.in");
    AddressConfig config;
    config.element = "Dev.out";
    config.address = "A$out";
    config.transformationType = 1003;
    config.mode = 1;
    DriverPlatform::addAddress(config);
  });
  int objects = -1;
  DriverPlatform::setBetweenTurns([&](uint64_t turns) {
    if (turns == 2) objects = static_cast<int>(DrvManager::getHWMapperPtr()->getConfigs().size());
  });
  run(2);
  const std::vector<std::string> hooks = DriverPlatform::hookCalls();
  EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "clrDpPa"), 1);
  EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "addDpPa"), 2);
  EXPECT_EQ(objects, 1);
}

// Values of an address go to the elements it is configured for now, however
// often its configurations were removed and added.
TEST_F(DriverRun, ValuesFollowTheAddressThroughRemovalAndReAdding) {
  struct Case {
    const char* name;
    const char* newElement;
    int32_t inAfter;
  };
  // A moved address leaves Dev.in at its seeded 7. An address re-added to Dev.in delivers the 5
  // there.
  const Case cases[] = {
      {"moved to another element", "Dev.out", 7},
      {"added again to the same element", "Dev.in", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    address("Dev.in", "A$value", 2);
    // turn counts this lambda's own calls. c is captured by reference and is valid for the whole
    // iteration of its run.
    log.onWorkProc = [&c, turn = 0]() mutable {
      if (++turn == 1) {
        DriverPlatform::removeAddress("Dev.in");
        address(c.newElement, "A$value", 2);
      } else if (turn == 2) {
        sendOne("A$value", 5);
      }
    };
    run(3);
    EXPECT_EQ(intAt(c.newElement), 5);
    EXPECT_EQ(intAt("Dev.in"), c.inAfter);
    EXPECT_EQ(DriverPlatform::toDpCalls().size(), 1u);
    TearDown();
  }
}

// The framework serves a configuration only while it is in the mapper's table, also when the
// driver takes it out and enters it again between two values.
TEST_F(DriverRun, ValuesStopWhileTheMapperHasTheConfigurationOutOfItsTable) {
  address("Dev.in", "A$value", 2);
  std::vector<int32_t> stored;
  onTurn(1, [&stored] {
    HWMapper& mapper = *DrvManager::getHWMapperPtr();
    // A copy, because the table changes while the loop runs.
    const HWMapper::Config config = mapper.getConfigs().front();
    for (int32_t value = 1; value <= 3; ++value) {
      // The qualified calls reach HWMapper's own clrDpPa and addDpPa directly, without going
      // through an override. Value 2 arrives while the configuration is out, so Dev.in keeps 1,
      // giving {1, 1, 3}.
      if (value == 2) mapper.HWMapper::clrDpPa(config.dpId, config.conf);
      if (value == 3) mapper.HWMapper::addDpPa(config.dpId, config.conf);
      sendOne("A$value", value);
      stored.push_back(intAt("Dev.in"));
    }
  });
  run(2);
  EXPECT_EQ(stored, (std::vector<int32_t>{1, 1, 3}));
}

TEST_F(DriverRun, RefusedElementTypeAndBaseAddDpPaLeaveTheAddressUnserved) {
  // In both cases the address is never served: no write goes out, and no transformation is left
  // alive.
  for (const bool typeFails : {true, false}) {
    SCOPED_TRACE(typeFails ? "element type fails" : "base refuses");
    SetUp();
    AddressConfig config;
    config.element = "Dev.out";
    config.address = "A$out";
    config.mode = 1;
    config.elementTypeFails = typeFails;
    config.baseRefuses = !typeFails;
    DriverPlatform::addAddress(config);
    onTurn(1, [] { Platform::writeAsOtherManager("Dev.out", IntegerVar(1)); });
    run(2);
    EXPECT_TRUE(DriverPlatform::writeDataCalls().empty());
    EXPECT_EQ(IntTransformation::alive, 0);
    TearDown();
  }
}

TEST_F(DriverRun, AThrowingExitLeaksNothing) {
  // The exception passes out of run. The counts below check that the objects and transformations
  // made before the exit were still deleted.
  Manager::setExitHandler([](int) { throw std::runtime_error("exit"); });
  address("Dev.in", "A$in", 2);
  log.initializeResult = false;
  EXPECT_THROW(run(1), std::runtime_error);
  EXPECT_EQ(CountedObject::alive, 0);
  EXPECT_EQ(IntTransformation::alive, 0);
}

}  // namespace
