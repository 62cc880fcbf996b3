// The library's handle operations and deliveries on its own thread.

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "SimFixture.h"
#include "SimLibrary.h"
#include "StepGate.h"

namespace {

using ClientLibraryThreads = SimFixture;

TEST_F(ClientLibraryThreads, AsyncSetEndsInDoneOnTheLibraryThreadAndChangesTheValue) {
  TestHandle handle("PS1", "Acquisition");
  handle.qelHandle();
  kivData request;
  request.insert("current", 4.0);
  handle.qelSetAsync(request);
  // Changes only the caller's request; the set already posted keeps 4.0.
  request.insert("current", 9.0);  // the library keeps its own copy

  // Lets the completion due now run before the test looks.
  advance(0);

  const std::vector<Told> told = handle.reply->told();
  ASSERT_EQ(1u, told.size());
  EXPECT_EQ("done", told[0].callback);
  // done runs on the library's thread, not on the thread that asked for the set.
  EXPECT_NE(std::this_thread::get_id(), told[0].thread);
  EXPECT_DOUBLE_EQ(4.0, ZavoSim::values("PS1", "Acquisition").extractDouble("current"));
}

struct FailedSet {
  const char* name;
  // scripted is the failure kind the reply gets; callback and message are the first callback and
  // text it must bring.
  SimReplyFailure scripted;  // Error with an empty text: none, the set itself is refused
  const char* callback;
  const char* message;
};

class AsyncSetFailureThreads : public SimFixture, public ::testing::WithParamInterface<FailedSet> {};

// The base reply handler forwards each failure kind to handleError.
TEST_P(AsyncSetFailureThreads, ReachesHandleErrorOnTheLibraryThread) {
  const FailedSet& c = GetParam();
  // The refused case scripts nothing: its unknown tag makes the set itself fail.
  if (*c.message != '\0' && std::string(c.name) != "refused")
    ZavoSim::failReply("PS1", c.scripted, c.message, 1);
  TestHandle handle("PS1", "Acquisition");
  handle.qelHandle();
  kivData request;
  // Only the refused case writes the unknown tag nosuch; every other case sets current.
  std::string(c.name) == "refused" ? request.insert("nosuch", 1) : request.insert("current", 4.0);
  handle.qelSetAsync(request);

  advance(0);

  const std::vector<Told> told = handle.reply->told();
  ASSERT_EQ(1u, told.size());
  EXPECT_EQ(c.callback, told[0].callback);
  EXPECT_EQ(c.message, told[0].text);
  EXPECT_NE(std::this_thread::get_id(), told[0].thread);
  // No case took effect, so current keeps the value 1.5 it started with.
  EXPECT_DOUBLE_EQ(1.5, ZavoSim::values("PS1", "Acquisition").extractDouble("current"));
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, AsyncSetFailureThreads,
    ::testing::Values(FailedSet{"refused", SimReplyFailure::Error, "handleError kivBadParameter",
                                "qelSetAsync: unknown tag nosuch"},
                      FailedSet{"error", SimReplyFailure::Error, "handleError kivException", "set failed"},
                      FailedSet{"timeout", SimReplyFailure::TimeOut, "handleError kivTimeOut", "no answer"},
                      FailedSet{"io", SimReplyFailure::IOError, "handleError kivIOError", "broken"},
                      FailedSet{"denied", SimReplyFailure::AccessDenied, "handleError kivAccessDenied",
                                "not you"},
                      FailedSet{"lost", SimReplyFailure::LostUpdates, "handleError kivLostUpdates", "lost"}),
    [](const ::testing::TestParamInfo<FailedSet>& info) { return std::string(info.param.name); });

TEST_F(ClientLibraryThreads, ReplyDelayHoldsACompletionUntilItsTime) {
  // Every completion for PS1 now comes 250 ms after it is posted.
  ZavoSim::setReplyDelay("PS1", 250);
  TestHandle handle("PS1", "Acquisition");
  handle.qelHandle();
  kivData request;
  request.insert("mode", 3);
  handle.qelSetAsync(request);

  // One millisecond early nothing has arrived; the last millisecond brings the done.
  advance(249);
  EXPECT_TRUE(handle.reply->told().empty());
  advance(1);
  EXPECT_EQ(std::vector<std::string>{"done"}, callbacks(*handle.reply));
}

// Callbacks run in the order of their instants and, within one instant, of posting.
TEST_F(ClientLibraryThreads, RepliesComeInTheOrderOfTheirInstantsThenOfPosting) {
  // Only PS1 has a delay, so the PS2 replies are due at once and the PS1 ones 20 ms later.
  ZavoSim::setReplyDelay("PS1", 20);
  std::unique_ptr<apm> method = made(0);
  std::vector<std::unique_ptr<TestHandle>> handles;
  // expected[0] gathers PS2's properties, expected[1] PS1's, each in posting order.
  std::vector<std::string> expected[2];  // due now, due later
  for (int i = 0; i < 6; ++i) {
    const std::string property = "P" + std::to_string(i);
    for (const char* device : {"PS1", "PS2"}) {
      ZavoSim::addProperty(device, property.c_str(), 1000);
      handles.push_back(std::make_unique<TestHandle>(device, property.c_str()));
      handles.back()->qelHandle();
      method->asyncGet(*handles.back(), nullptr);
      expected[device == std::string("PS1") ? 1 : 0].push_back(std::string(device) + "$" + property);
    }
  }

  // Reaches both instants, so every reply posted above arrives.
  advance(20);

  std::vector<std::string> order;
  for (const SimCall& call : ZavoSim::calls()) {
    if (call.operation == "kivReplyHandler::handleReply") order.push_back(call.device + "$" + call.property);
  }
  // The PS2 replies come first, then the PS1 replies, each group in the order posted.
  expected[0].insert(expected[0].end(), expected[1].begin(), expected[1].end());
  EXPECT_EQ(expected[0], order);
}

// A device file read into a library without devices steps its properties as one read beside them.
TEST_F(ClientLibraryThreads, DevicesOfAFileAloneStepOnTheirPeriod) {
  // A fresh library with no devices, bound to the driver again, so only the file's devices exist.
  ZavoSim::reset();
  qellib_Init(&driver);
  const std::string path = ::testing::TempDir() + ownName("file_alone.txt");
  std::ofstream(path)
      << "property PS2 Fast 100\ntag n Int counter 0 1\nproperty PS3 Slow 300\ntag n Int constant 5\n";
  driver.keys[ZavoSim::FILE_KEY] = path;
  // Reading the file here gives PS2 and PS3, the Slow property included, though only Fast is
  // subscribed.
  std::unique_ptr<apm> method = made(0, "PS2", "Fast");
  std::remove(path.c_str());
  TestHandle handle("PS2", "Fast");
  handle.qelHandle();
  method->monitorOn(handle, nullptr);

  // With a period of 100, the instants 0, 100 and 200 each step the counter once: n=0, 1, 2.
  for (const int64_t ms : {0, 100, 100}) advance(ms);

  std::vector<std::string> values;
  for (const Told& each : handle.reply->told()) values.push_back(each.text);
  EXPECT_EQ((std::vector<std::string>{"n=0 ", "n=1 ", "n=2 "}), values);
}

TEST_F(ClientLibraryThreads, SubscriptionFollowsTheCounterOverVirtualTime) {
  TestHandle handle("PS1", "Acquisition");
  handle.qelHandle();
  std::unique_ptr<apm> method = made(0, "PS1", "Acquisition");
  method->monitorOn(handle, nullptr);
  // A second delivery per step would make more than three texts below.
  method->monitorOn(handle, nullptr);  // a repeated monitorOn changes nothing

  advance(0);
  // 999 ms stays short of the next step; the following millisecond reaches it.
  advance(999);
  advance(1);
  advance(1000);

  const std::vector<Told> told = handle.reply->told();
  ASSERT_EQ(3u, told.size());
  // current rises by 0.5 each step, while mode holds 7.
  EXPECT_EQ("current=1.5 mode=7 ", told[0].text);
  EXPECT_EQ("current=2 mode=7 ", told[1].text);
  EXPECT_EQ("current=2.5 mode=7 ", told[2].text);
  for (const Told& each : told) EXPECT_NE(std::this_thread::get_id(), each.thread);

  method->monitorOff(handle, nullptr);
  // A whole period after monitorOff brings the handle nothing.
  advance(1000);
  EXPECT_EQ(3u, handle.reply->told().size());
}

// Each update carries its own property's tags, whatever property's update the library
// delivered before it: properties of other tags step in turn over the same instants.
TEST_F(ClientLibraryThreads, AnUpdateCarriesItsOwnPropertysTagsWhateverWasDeliveredBefore) {
  ZavoSim::addProperty("PS2", "Count", 200);
  ZavoSim::addTag("PS2", "Count", "n", SimValue::parse(kivDataEntry::TYPE_INT, "0"), SimGenerator::counter(1));
  ZavoSim::addProperty("PS2", "Wide", 300);
  ZavoSim::addTag("PS2", "Wide", "n", SimValue::parse(kivDataEntry::TYPE_LONG, "5"), SimGenerator::counter(1));
  ZavoSim::addTag("PS2", "Wide", "points", SimValue::parse(kivDataEntry::TYPE_DOUBLE_ARRAY, "0.5,1.5"),
                  SimGenerator::constant());
  ZavoSim::addTag("PS2", "Wide", "state", SimValue::parse(kivDataEntry::TYPE_STRING, "ON"),
                  SimGenerator::constant());
  ZavoSim::addProperty("PS2", "None", 300);
  std::unique_ptr<apm> method = made(0, "PS2", "Count");
  std::vector<std::unique_ptr<TestHandle>> handles;
  // Count twice: one step's data set goes to both its subscribers, and is kept for later steps once.
  for (const char* property : {"Count", "Wide", "None", "Count"}) {
    handles.push_back(std::make_unique<TestHandle>("PS2", property));
    handles.back()->qelHandle();
    method->monitorOn(*handles.back(), nullptr);
  }

  // Over 700 ms, Count steps at 0, 200, 400 and 600 ms, four times; Wide and None step at 0, 300
  // and 600 ms, three times each.
  for (int i = 0; i < 7; ++i) advance(100);

  const auto texts = [](const TestHandle& handle) {
    std::vector<std::string> all;
    for (const Told& told : handle.reply->told()) all.push_back(told.text);
    return all;
  };
  EXPECT_EQ((std::vector<std::string>{"n=0 ", "n=1 ", "n=2 ", "n=3 "}), texts(*handles[0]));
  EXPECT_EQ((std::vector<std::string>{"n=5 points=0.5 state=ON ", "n=6 points=0.5 state=ON ",
                                      "n=7 points=0.5 state=ON "}),
            texts(*handles[1]));
  // None has no tags, so each of its updates carries an empty text.
  EXPECT_EQ((std::vector<std::string>{"", "", ""}), texts(*handles[2]));
  // Both Count subscribers got the same updates.
  EXPECT_EQ(texts(*handles[0]), texts(*handles[3]));
}

// Updates are found by device and property, each property stepped when due.
TEST_F(ClientLibraryThreads, UpdatesReachTheSubscribersOfTheirPropertyAtItsPeriod) {
  ZavoSim::addProperty("PS2", "Acquisition", 1000);
  ZavoSim::addTag("PS2", "Acquisition", "n", SimValue::parse(kivDataEntry::TYPE_INT, "0"),
                  SimGenerator::counter(1));
  // Replaced: its new period holds from now on, its earlier instant no more.
  ZavoSim::addProperty("PS1", "Acquisition", 300);
  ZavoSim::addTag("PS1", "Acquisition", "n", SimValue::parse(kivDataEntry::TYPE_INT, "0"),
                  SimGenerator::counter(1));
  TestHandle first("PS1", "Acquisition");
  TestHandle second("PS1", "Acquisition");
  TestHandle other("PS2", "Acquisition");
  std::unique_ptr<apm> method = made(0, "PS1", "Acquisition");
  for (TestHandle* handle : {&first, &second, &other}) {
    handle->qelHandle();
    method->monitorOn(*handle, nullptr);
  }
  // All three handles get their property's first step.
  advance(0);
  method->monitorOff(second, nullptr);
  // PS1 steps once at 300 ms while second is unsubscribed.
  advance(300);
  // Reaches 900 ms: PS1 steps at 600 and 900, giving n=2 and n=3.
  advance(600);
  method->monitorOn(second, nullptr);
  // Reaches 1000 ms, PS2's second step: other gets n=1, and second has had n=3 since it subscribed
  // again.
  advance(100);

  const auto texts = [](const TestHandle& handle) {
    std::vector<std::string> all;
    for (const Told& told : handle.reply->told()) all.push_back(told.text);
    return all;
  };
  EXPECT_EQ((std::vector<std::string>{"n=0 ", "n=1 ", "n=2 ", "n=3 "}), texts(first));
  EXPECT_EQ((std::vector<std::string>{"n=0 ", "n=3 "}), texts(second));
  // PS2 keeps its period of 1000 ms, so it steps at 0 and 1000 only.
  EXPECT_EQ((std::vector<std::string>{"n=0 ", "n=1 "}), texts(other));
}

TEST_F(ClientLibraryThreads, OnChangeSubscriptionSkipsStepsThatChangeNothing) {
  ZavoSim::addProperty("PS1", "Setting", 100);
  ZavoSim::addTag("PS1", "Setting", "limit", SimValue::parse(kivDataEntry::TYPE_SHORT, "3"),
                  SimGenerator::constant());
  TestHandle handle("PS1", "Setting", true);
  handle.qelHandle();
  std::unique_ptr<apm> method = made(0, "PS1", "Setting");
  method->monitorOn(handle, nullptr);

  advance(0);
  // Steps at 100, 200 and 300 ms find limit still 3 and deliver nothing.
  advance(300);
  kivData request;
  request.insert("limit", static_cast<int16_t>(5));
  // The set changes the value, so the next step has something to deliver.
  handle.qelSetSync(request);
  advance(100);
  // The step after that finds 5 again and stays quiet.
  advance(100);

  const std::vector<Told> told = handle.reply->told();
  ASSERT_EQ(2u, told.size());
  EXPECT_EQ("limit=3 ", told[0].text);
  EXPECT_EQ("limit=5 ", told[1].text);
}

TEST_F(ClientLibraryThreads, DisconnectStopsUpdatesUntilReconnect) {
  TestHandle handle("PS1", "Acquisition");
  handle.qelHandle();
  std::unique_ptr<apm> method = made(0, "PS1", "Acquisition");
  method->monitorOn(handle, nullptr);
  advance(0);

  ZavoSim::disconnect("PS1");
  // Two seconds away bring no update.
  advance(2000);
  // syncGet throws while disconnected; the delete frees a set should one come back.
  EXPECT_THROW(delete method->syncGet(handle, nullptr), qelHandlerEx);
  kivData request;
  request.insert("mode", 1);
  EXPECT_THROW(handle.qelSetSync(request), qelHandlerEx);
  ZavoSim::reconnect("PS1");
  // The first advance lets the reconnect callback run; the second reaches the next step.
  advance(0);
  advance(1000);

  EXPECT_EQ((std::vector<std::string>{"handleReply", "disconnected", "reconnected", "handleReply"}),
            callbacks(*handle.reply));
  // The device went on counting while it was away.
  EXPECT_EQ("current=3 mode=7 ", handle.reply->told().back().text);
}

TEST_F(ClientLibraryThreads, SyncGetGivesTheCallerAFreshSetWithTheStamp) {
  TestHandle handle("PS1", "Acquisition");
  handle.qelHandle();
  std::unique_ptr<apm> method = made(0, "PS1", "Acquisition");
  // Period 1000: 1500 ms means steps at 0 and 1000, so the stamp stays at 1000.
  advance(1500);

  std::unique_ptr<kivData> first(method->syncGet(handle, nullptr));
  // Changing the first set must not reach the second.
  first->insert("current", -1.0);
  std::unique_ptr<kivData> second(method->syncGet(handle, nullptr));

  ASSERT_NE(first.get(), second.get());
  // current after two steps is 2.0, the value the one-second step gives.
  EXPECT_DOUBLE_EQ(2.0, second->extractDouble("current"));
  EXPECT_EQ(START_MS + 1000, second->extractLong(SimProperty::STAMP_TAG));
}

struct Failing {
  const char* name;
  const char* device;
  // The scripted failure is for PS1, so it applies only where the handle's device is PS1.
  const char* scripted;  // the operation failed by script; null: none
  SimFailure failure;
  bool critical;
  const char* message;
};

class HandleFailureThreads : public SimFixture, public ::testing::WithParamInterface<Failing> {};

// Crit escapes the inner handler, and Ex is caught before the outer one, so the prefix shows the
// type that was thrown.
TEST_P(HandleFailureThreads, ThrowsExOrCritNeitherCatchingTheOther) {
  const Failing& c = GetParam();
  // Each case scripts at most one failure, used by a single call.
  if (c.scripted != nullptr) ZavoSim::failOperation(c.scripted, "PS1", c.failure, c.message, 1);
  TestHandle handle(c.device, "Acquisition");
  std::unique_ptr<apm> method = made(0, "PS1", "Acquisition");

  std::string caught;
  try {
    try {
      handle.qelHandle();
      method->monitorOn(handle, nullptr);
    } catch (const qelHandlerEx& ex) {
      caught = std::string("Ex ") + ex.mess();
    }
  } catch (const qelHandlerExCrit& ex) {
    caught = std::string("Crit ") + ex.mess();
  }
  EXPECT_EQ(std::string(c.critical ? "Crit " : "Ex ") + c.message, caught);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HandleFailureThreads,
    ::testing::Values(
        Failing{"UnknownDevice", "PS9", nullptr, SimFailure::Ex, true, "qelHandle: unknown device PS9"},
        Failing{"ScriptedEx", "PS1", "apm::monitorOn", SimFailure::Ex, false, "busy"},
        Failing{"ScriptedCrit", "PS1", "qelHandler::qelHandle", SimFailure::Crit, true, "no name server"}),
    [](const ::testing::TestParamInfo<Failing>& info) { return std::string(info.param.name); });

TEST_F(ClientLibraryThreads, GateHoldsTheChosenCallUntilOpened) {
  TestHandle handle("PS1", "Acquisition");
  handle.qelHandle();
  std::unique_ptr<apm> method = made(0, "PS1", "Acquisition");
  // Holds the next PS1 syncGet at the gate until it is opened.
  ZavoSim::hold("apm::syncGet", "PS1");
  std::atomic<bool> returned{false};
  std::thread reader([&] {
    std::unique_ptr<kivData> data(method->syncGet(handle, nullptr));
    returned = true;
  });
  // Waits until the reader is at the gate, so its not having returned shows the hold.
  ASSERT_TRUE(ZavoSim::waitHeld("apm::syncGet"));
  EXPECT_FALSE(returned);
  ZavoSim::open("apm::syncGet");
  reader.join();
  EXPECT_TRUE(returned);
  // Opened gates are gone: the next call passes.
  std::unique_ptr<kivData> again(method->syncGet(handle, nullptr));
  EXPECT_NE(again, nullptr);
}

TEST_F(ClientLibraryThreads, AnUnknownPropertyAndAClosedHandleThrowEx) {
  TestHandle unknown("PS1", "Nothing");
  EXPECT_THROW(unknown.qelHandle(), qelHandlerEx);
  TestHandle closed("PS1", "Acquisition");
  kivData request;
  // A handle never opened refuses a set.
  EXPECT_THROW(closed.qelSetSync(request), qelHandlerEx);
}

// What reached an open handle is recorded with its entries, also a set the
// device refuses; a scripted failure or a closed handle stops it before.
TEST_F(ClientLibraryThreads, SetsAreRecordedWithTheirEntries) {
  TestHandle handle("PS1", "Acquisition");
  handle.qelHandle();
  TestHandle closed("PS1", "Acquisition");
  kivData refused;
  refused.insert("mode", 2.5);
  kivData taken;
  taken.insert("mode", 3);
  taken.insert("list", std::vector<float>{1, 2}.data(), 2);
  // The device refuses 2.5 for mode, but the set had reached the handle and is recorded.
  EXPECT_THROW(handle.qelSetSync(refused), qelHandlerEx);
  ZavoSim::failOperation("qelHandler::qelSetAsync", "PS1", SimFailure::Ex, "busy", 1);
  EXPECT_THROW(handle.qelSetAsync(taken), qelHandlerEx);
  // The scripted failure and the closed handle each stop a set before it is recorded.
  EXPECT_THROW(closed.qelSetAsync(taken), qelHandlerEx);
  handle.qelSetAsync(taken);

  const std::vector<SimSetRequest> sets = ZavoSim::setRequests();
  // Two records: the refused sync set and the last async one.
  ASSERT_EQ(2u, sets.size());
  EXPECT_EQ("PS1", sets[0].device);
  EXPECT_EQ("Acquisition", sets[0].property);
  EXPECT_FALSE(sets[0].async);
  EXPECT_EQ(2.5, sets[0].entries.extractDouble("mode"));
  EXPECT_TRUE(sets[1].async);
  EXPECT_EQ(2, sets[1].entries.size());
  EXPECT_EQ(kivDataEntry::TYPE_FLOAT_ARRAY, sets[1].entries.get("list")->getValueType());
  EXPECT_EQ(3, sets[1].entries.extractInt("mode"));
}

TEST_F(ClientLibraryThreads, PseudoPropertyReachesTheDriverFromTheLibraryThread) {
  std::unique_ptr<apm> method = made(0, "PS1", "Acquisition");
  kivData tags;
  tags.insert("current", 6.5);
  tags.insert("names", std::vector<const char*>{"a", "b"}.data(), 2);

  ZavoSim::pseudo("PS1", "Acquisition", tags);
  ZavoSim::pseudo("PS1", "Nothing", tags);  // no access method of it: nothing
  // Waits until the library thread has done the work posted so far.
  ASSERT_TRUE(ZavoSim::settle());

  // pseudos is filled from the library's thread, so the test reads it under the driver's lock.
  std::lock_guard<std::mutex> lock(driver.mutex);
  ASSERT_EQ(1u, driver.pseudos.size());
  const iqelProp& pseudo = *driver.pseudos[0];
  EXPECT_STREQ("Acquisition", pseudo.property());
  ASSERT_EQ(2, pseudo.kivTags.len());
  EXPECT_DOUBLE_EQ(6.5, pseudo.kivTags.get("current")->data.pDouble[0]);
  // A string array arrives element by element: pStr[1] is the second name.
  EXPECT_STREQ("b", pseudo.kivTags.get("names")->data.pStr[1]);
  const std::vector<SimCall> calls = ZavoSim::calls();
  EXPECT_EQ("iqelDriver::pseudo", calls.back().operation);
  EXPECT_NE(std::this_thread::get_id(), calls.back().thread);
}

// What the driver calls for every value (the access method's in), every address (qellib_apmCreate,
// qelHandle) and every subscription (monitorOn) goes on while a step of another property is held.
TEST_F(ClientLibraryThreads, CallersDoNotWaitBehindAStepInProgress) {
  auto gate = std::make_shared<StepGate>();
  ZavoSim::addProperty("PS2", "Held", 1000);
  // Each step of PS2 Held stops in this generator until the gate is released.
  ZavoSim::addTag("PS2", "Held", "n", SimValue::parse(kivDataEntry::TYPE_INT, "0"),
                  std::make_unique<GatedGenerator>(gate));
  std::unique_ptr<apm> method = made(0);
  std::unique_ptr<TestProp> prop = std::make_unique<TestProp>("PS1", "Acquisition");
  qelTag tag("current");
  imapHw2Kiv map(nullptr, "dp", "PS1$Acquisition$current");
  TestHandle handle("PS1", "Acquisition");
  // Moves the clock without waiting, so the held step begins on the library thread.
  PlatformClock::advance(1000);
  ASSERT_TRUE(gate->waitEntered(std::chrono::milliseconds(ZavoSim::kSettleBoundMs)));

  std::future<void> calls = std::async(std::launch::async, [&] {
    method->in(prop.get(), &tag, &map);
    made(1);
    handle.qelHandle();
    method->monitorOn(handle, nullptr);
  });
  // The calls have half the settle bound to finish while the step is still held.
  const bool returned =
      calls.wait_for(std::chrono::milliseconds(ZavoSim::kSettleBoundMs / 2)) == std::future_status::ready;
  // Released before get, so the test ends even if the calls are stuck behind the step.
  gate->release();
  calls.get();
  EXPECT_TRUE(returned);
  ASSERT_TRUE(ZavoSim::settle());
  // monitorOn brings the handle exactly one delivery once the released step is past.
  EXPECT_EQ(std::vector<std::string>{"handleReply"}, callbacks(*handle.reply));
}

// Of the properties due at one instant, those added first step first, whatever their periods.
TEST_F(ClientLibraryThreads, PropertiesDueAtOneInstantStepInTheOrderAdded) {
  const std::vector<std::pair<const char*, int64_t>> added = {{"Slow", 200}, {"Fast", 100}, {"Mid", 200}};
  std::unique_ptr<apm> method = made(0);
  std::vector<std::unique_ptr<TestHandle>> handles;
  for (const auto& [property, periodMs] : added) {
    ZavoSim::addProperty("PS2", property, periodMs);
    ZavoSim::addTag("PS2", property, "n", SimValue::parse(kivDataEntry::TYPE_INT, "0"),
                    SimGenerator::counter(1));
    handles.push_back(std::make_unique<TestHandle>("PS2", property));
    handles.back()->qelHandle();
    method->monitorOn(*handles.back(), nullptr);
  }
  // Together with the next advance this reaches 100 ms, where only Fast is due.
  advance(0);
  advance(100);
  // Only calls after this point belong to the 200 ms instant, where all three are due.
  const size_t before = ZavoSim::calls().size();
  advance(100);

  std::vector<std::string> order;
  const std::vector<SimCall> calls = ZavoSim::calls();
  for (size_t i = before; i < calls.size(); ++i) {
    if (calls[i].operation == "kivReplyHandler::handleReply") order.push_back(calls[i].property);
  }
  EXPECT_EQ((std::vector<std::string>{"Slow", "Fast", "Mid"}), order);
}

// A pass after a long pause makes at most 100 steps of a property, then goes on a period after
// the instant of the pass.
TEST_F(ClientLibraryThreads, APassAfterALongPauseCatchesUpAHundredStepsAtMost) {
  // Period 10: a 5000 ms pause would hold 500 steps, more than the 100 a pass may make.
  ZavoSim::addProperty("PS2", "Fast", 10);
  ZavoSim::addTag("PS2", "Fast", "n", SimValue::parse(kivDataEntry::TYPE_INT, "0"), SimGenerator::counter(1));
  std::unique_ptr<apm> method = made(0, "PS2", "Fast");
  TestHandle handle("PS2", "Fast");
  handle.qelHandle();
  method->monitorOn(handle, nullptr);
  advance(0);

  advance(5000);
  // A pass after the pause goes on a period after its own instant: 5010 ms, not reached at 5009.
  advance(9);
  // The first step gave n=0 and the pass capped at 100 more, 101 updates in all.
  EXPECT_EQ(101u, handle.reply->told().size());
  EXPECT_EQ("n=100 ", handle.reply->told().back().text);
  advance(1);
  EXPECT_EQ("n=101 ", handle.reply->told().back().text);
  // The clock stood at 0 + 5000 + 9 + 1 = 5010 ms after the start.
  EXPECT_EQ(START_MS + 5010, ZavoSim::values("PS2", "Fast").extractLong(SimProperty::STAMP_TAG));
}

// A reply handler that reports a delivery after its handle was destroyed.
class WatchedReply : public kivReplyHandler {
 public:
  WatchedReply(std::shared_ptr<std::atomic<bool>> gone, std::shared_ptr<std::atomic<int>> late)
      : m_Gone(std::move(gone)), m_Late(std::move(late)) {}
  void handleReply(const kivRequest&, const kivData&) override {
    // Counts only a delivery that began after the flag was set, that is after the destruction
    // returned.
    if (*m_Gone) ++*m_Late;
  }

 private:
  std::shared_ptr<std::atomic<bool>> m_Gone;
  std::shared_ptr<std::atomic<int>> m_Late;
};

TEST_F(ClientLibraryThreads, DestroyedHandleGetsNoMoreDeliveries) {
  // A period of 1 ms keeps deliveries running while the handles are destroyed.
  ZavoSim::addProperty("PS1", "Fast", 1);
  ZavoSim::addTag("PS1", "Fast", "n", SimValue::parse(kivDataEntry::TYPE_LONG, "0"),
                  SimGenerator::counter(1));
  std::unique_ptr<apm> method = made(0, "PS1", "Fast");
  auto late = std::make_shared<std::atomic<int>>(0);
  std::vector<std::shared_ptr<std::atomic<bool>>> gone;
  std::vector<std::unique_ptr<qelHandler>> handles;
  for (int i = 0; i < 8; ++i) {
    gone.push_back(std::make_shared<std::atomic<bool>>(false));
    auto handle = std::make_unique<TestHandle>("PS1", "Fast");
    // Replaced by a watching handler, which the handle owns and frees like the one it replaces.
    delete handle->m_Reply;
    handle->m_Reply = new WatchedReply(gone.back(), late);
    handle->qelHandle();
    method->monitorOn(*handle, nullptr);
    handles.push_back(std::move(handle));
  }
  std::atomic<bool> stop{false};
  // Keeps time moving on its own thread, so deliveries may be running at each destruction.
  std::thread clock([&] {
    while (!stop) {
      PlatformClock::advance(1);
      std::this_thread::yield();
    }
  });

  for (size_t i = 0; i < handles.size(); ++i) {
    // Settling first gives each destruction deliveries already posted to race with.
    ZavoSim::settle();
    handles[i].reset();
    *gone[i] = true;
  }
  stop = true;
  clock.join();
  ASSERT_TRUE(ZavoSim::settle());

  EXPECT_EQ(0, *late);
}

// Closes the handle but keeps its reply handler with the test: what reaches it after the close
// is seen, not freed.
void closeKeeping(std::unique_ptr<TestHandle>& handle) {
  // A null m_Reply makes the destructor's delete do nothing, so the test keeps the handler.
  handle->m_Reply = nullptr;
  handle.reset();
}

// A reply or completion posted before the handle closed, due after, is dropped.
TEST_F(ClientLibraryThreads, ClosingAHandleDropsWhatWasPostedForIt) {
  ZavoSim::setReplyDelay("PS1", 20);
  std::unique_ptr<apm> method = made(0, "PS1", "Acquisition");
  const std::vector<std::function<void(TestHandle&)>> requests = {
      [&method](TestHandle& handle) { method->asyncGet(handle, nullptr); },
      [](TestHandle& handle) {
        kivData request;
        request.insert("mode", 3);
        handle.qelSetAsync(request);
      }};
  for (const auto& ask : requests) {
    auto handle = std::make_unique<TestHandle>("PS1", "Acquisition");
    // The test owns the reply from here, and closeKeeping keeps the handle from freeing it.
    const std::unique_ptr<RecordingReply> reply(handle->reply);
    handle->qelHandle();
    ask(*handle);
    closeKeeping(handle);
    // Reaches the instant at which the request would have completed.
    advance(20);
    // The stream shows the first callback should one have arrived.
    EXPECT_TRUE(reply->told().empty()) << callbacks(*reply)[0];
  }
}

// A reply handler whose replies wait at the gate.
class GatedReply : public RecordingReply {
 public:
  explicit GatedReply(std::shared_ptr<StepGate> gate) : m_Gate(std::move(gate)) {}
  void handleReply(const kivRequest& request, const kivData& value) override {
    m_Gate->enterAndWait();
    RecordingReply::handleReply(request, value);
  }

 private:
  std::shared_ptr<StepGate> m_Gate;
};

// Closing from another thread returns only after the handle's running callback ended.
TEST_F(ClientLibraryThreads, ClosingWaitsForTheRunningCallbackOfItsHandle) {
  auto gate = std::make_shared<StepGate>();
  std::unique_ptr<apm> method = made(0, "PS1", "Acquisition");
  auto handle = std::make_unique<TestHandle>("PS1", "Acquisition");
  delete handle->m_Reply;
  // The test owns this reply; the handle only points at it until closeKeeping clears the pointer.
  const auto reply = std::make_unique<GatedReply>(gate);
  handle->m_Reply = reply.get();
  handle->qelHandle();
  method->asyncGet(*handle, nullptr);
  // Moves the clock without waiting, since the reply will stop at the gate.
  PlatformClock::advance(0);
  ASSERT_TRUE(gate->waitEntered(std::chrono::milliseconds(ZavoSim::kSettleBoundMs)));

  std::future<size_t> closed = std::async(std::launch::async, [&] {
    closeKeeping(handle);
    return reply->told().size();
  });
  // Time for a close that does not wait to return.
  closed.wait_for(std::chrono::milliseconds(5));
  gate->release();
  // The one reply was recorded before the close returned, so the close waited for the running
  // callback.
  EXPECT_EQ(1u, closed.get());
}

}  // namespace

// Library threads and the driver's threads reach the library at once from the start.
TEST(ClientLibraryCreation, ThreadsAskingAtOnceShareOneLibrary) {
  // No library exists, so the threads race to make the first one.
  ZavoSim::reset();
  constexpr int kThreads = 4;
  std::atomic<bool> go{false};
  std::vector<SimLibrary*> seen(kThreads, nullptr);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&go, &seen, i] {
      while (!go) std::this_thread::yield();
      seen[i] = &SimLibrary::instance();
    });
  }
  go = true;
  for (std::thread& thread : threads) thread.join();
  // Every thread got the one library that now exists.
  for (SimLibrary* library : seen) EXPECT_EQ(library, SimLibrary::existing());
  // Leaves no library behind for later tests.
  ZavoSim::reset();
}
