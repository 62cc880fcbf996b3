// The library's entry points and access methods, called as the driver's main thread calls them.

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Qel2Dpe.h"
#include "Resources.hxx"
#include "SimCallLog.h"
#include "SimFixture.h"

namespace {

using ClientLibrary = SimFixture;

// A received property of PS1$Acquisition as the driver's reply handler builds it.
std::unique_ptr<TestProp> received(const kivData& data) {
  // Each entry becomes one tag named after the entry, so a test can look tags up by the device's
  // tag names.
  auto prop = std::make_unique<TestProp>("PS1", "Acquisition");
  for (int i = 0; i < data.size(); ++i) {
    const auto* entry = static_cast<const kivDataEntry*>(data.elementAt(i));
    auto tag = std::make_unique<qelTag>(entry->tag());
    // The holder's value type is taken from the entry before the value is copied in.
    tag->data.type = entry->getValueType();
    qel::get(&tag->data, entry);
    // kivTags was built to own its tags, so release() hands the tag over and the unique_ptr no
    // longer frees it.
    prop->kivTags.add(entry->tag(), tag.release());
  }
  return prop;
}

TEST_F(ClientLibrary, NamesTheMethodsBothWays) {
  EXPECT_EQ(0, qellib_apmInfo("default"));
  EXPECT_EQ(1, qellib_apmInfo("indexed"));
  // Look-up compares names exactly, so a different case is unknown and gives an identifier below
  // 0.
  EXPECT_GT(0, qellib_apmInfo("Default"));
  EXPECT_STREQ("indexed", qellib_apmInfo(1));
  // Only identifiers 0 and 1 name access methods here, so 2 gives null.
  EXPECT_EQ(nullptr, qellib_apmInfo(2));
  EXPECT_EQ(1, qellib_tcmInfo("plain"));
  // A null name is turned away by qellib_tcmInfo's guard with -1 before any string comparison.
  EXPECT_GT(0, qellib_tcmInfo(nullptr));
  std::unique_ptr<tcm> conversion(qellib_tcmCreate(1, "x2"));
  EXPECT_EQ(1, conversion->id());
  EXPECT_STREQ("x2", conversion->argument());
  // 7 lies outside 0 and 1, the only conversion identifiers, so the range check throws before
  // anything is made.
  EXPECT_THROW(qellib_tcmCreate(7, ""), ManException);
  EXPECT_NE(nullptr, qellib_Help());
}

TEST_F(ClientLibrary, ApmCreateReplacesTheSlotOrThrowsKeepingIt) {
  apm* slot = nullptr;
  TestProp prop("PS1", "Acquisition");
  qellib_apmCreate(slot, 0, &prop);
  apm* first = slot;
  // The second creation frees the first method, so `first` is compared only as a pointer value
  // from here on.
  qellib_apmCreate(slot, 1, &prop);
  EXPECT_NE(first, slot);
  EXPECT_EQ(1, slot->m_Id);

  // Identifier 5 makes no access method; the throw comes before the slot is touched.
  EXPECT_THROW(qellib_apmCreate(slot, 5, &prop), ManException);
  // One scripted failure of qellib_apmCreate on PS1, used up by the next call.
  ZavoSim::failOperation("qellib_apmCreate", "PS1", SimFailure::Ex, "no memory", 1);
  EXPECT_THROW(qellib_apmCreate(slot, 0, &prop), ManException);
  // Both failed creations left the indexed method made at the second call in the slot.
  EXPECT_EQ(1, slot->m_Id);
  std::unique_ptr<apm> copy(slot->dup());
  EXPECT_EQ(1, copy->m_Id);
  // The slot owns whatever method it holds, so the test frees the last one itself.
  delete slot;
}

TEST_F(ClientLibrary, InFillsTheDeviceTimeFromTheStamp) {
  // Moves the virtual clock one second on, so the property has a stamp to split.
  advance(1000);
  TestHandle handle("PS1", "Acquisition");
  handle.qelHandle();
  std::unique_ptr<apm> method = made(0);
  std::unique_ptr<kivData> data(method->syncGet(handle, nullptr));
  std::unique_ptr<TestProp> prop = received(*data);
  imapHw2Kiv map(nullptr, "dp", "PS1$Acquisition$current");
  qelTag* tag = prop->kivTags.get("current");

  // begin and end bracket the call of `in`, as they bracket one delivery for the work procedure.
  method->begin(prop.get());
  EXPECT_TRUE(method->in(prop.get(), tag, &map));
  method->end(prop.get());

  EXPECT_TRUE(tag->valid);
  EXPECT_TRUE(tag->periph_time);
  // The device time splits the stamp into whole seconds and the milliseconds left over.
  EXPECT_EQ((START_MS + 1000) / 1000, tag->sec);
  EXPECT_EQ(45, tag->milli);
}

// Each scripted step serves one call of `in`; afterwards the stamp's time again.
TEST_F(ClientLibrary, InFollowsItsScriptCallByCall) {
  advance(1000);
  TestHandle handle("PS1", "Acquisition");
  handle.qelHandle();
  std::unique_ptr<apm> method = made(0);
  std::unique_ptr<kivData> data(method->syncGet(handle, nullptr));
  imapHw2Kiv map(nullptr, "dp", "PS1$Acquisition$current");
  // Three steps serve the first three calls of `in` in order: validity cleared, a device time of
  // -1 ms, then a plain pass. The fourth call finds the script used up and gets the stamp's time
  // again.
  ZavoSim::scriptIn("PS1", {{SimIn::Kind::ClearValid}, {SimIn::Kind::DeviceTime, -1}, {SimIn::Kind::Pass}});
  const struct {
    bool valid;
    int32_t sec;
    int32_t milli;
  } expected[] = {{false, 0, 0},
                  {true, -1, 999},
                  {true, (START_MS + 1000) / 1000, 45},
                  {true, (START_MS + 1000) / 1000, 45}};
  for (const auto& want : expected) {
    // A fresh property each round, so no round sees the tag values the round before left.
    std::unique_ptr<TestProp> prop = received(*data);
    qelTag* tag = prop->kivTags.get("current");
    EXPECT_TRUE(method->in(prop.get(), tag, &map));
    EXPECT_EQ(want.valid, tag->valid);
    EXPECT_EQ(want.sec, tag->sec);
    EXPECT_EQ(want.milli, tag->milli);
  }
}

// One case: the first qualifier's text, whether the element it numbers exists, and that element's
// value.
struct Indexed {
  const char* qualifier;
  bool valid;
  double value;
};

class IndexedIn : public SimFixture, public ::testing::WithParamInterface<Indexed> {};

// With the three values 0.5, 1.5 and 2.5, "0" takes 0.5 and "2" takes 2.5. "3" is past the end,
// and "-1", "1x" and "" are not element numbers, so all four leave the tag invalid.
TEST_P(IndexedIn, TakesTheElementTheFirstQualifierNumbers) {
  ZavoSim::addProperty("PS1", "Profile", 1000);
  ZavoSim::addTag("PS1", "Profile", "points", SimValue::parse(kivDataEntry::TYPE_DOUBLE_ARRAY, "0.5,1.5,2.5"),
                  SimGenerator::constant());
  TestHandle handle("PS1", "Profile");
  handle.qelHandle();
  // Access method 1 is the indexed one, made for the array property added above.
  std::unique_ptr<apm> method = made(1, "PS1", "Profile");
  std::unique_ptr<kivData> data(method->syncGet(handle, nullptr));
  std::unique_ptr<TestProp> prop = received(*data);
  imapHw2Kiv map(nullptr, "dp", "PS1$Profile$points:x");
  // The qualifier list is the mapping's; its first entry numbers the array element that `in`
  // takes.
  map.m_hwTagQRef.add(common::strdup(GetParam().qualifier));
  qelTag temporary("points");  // as the work procedure makes it for a mapping with qualifiers
  // Room for one value, which `in` fills from the chosen element.
  temporary.data.alloc(1004, 1);

  EXPECT_TRUE(method->in(prop.get(), &temporary, &map));

  EXPECT_EQ(GetParam().valid, temporary.valid);
  // An invalid tag's value is not checked, since nothing was meant to be written to it.
  if (GetParam().valid) {
    EXPECT_DOUBLE_EQ(GetParam().value, temporary.data.pDouble[0]);
  }
}

INSTANTIATE_TEST_SUITE_P(Qualifiers, IndexedIn,
                         ::testing::Values(Indexed{"0", true, 0.5}, Indexed{"2", true, 2.5},
                                           Indexed{"3", false, 0}, Indexed{"-1", false, 0},
                                           Indexed{"1x", false, 0}, Indexed{"", false, 0}));

TEST_F(ClientLibrary, BeginEndAndWatchdogThrowScriptedFailures) {
  std::unique_ptr<apm> method = made(0);
  TestProp prop("PS1", "Acquisition");
  // Each failure is scripted for one call, so the second begin and watchdog below pass.
  ZavoSim::failOperation("apm::begin", "PS1", SimFailure::Ex, "begin failed", 1);
  // The script gives no device here, yet the call on PS1 still fails; a critical failure is caught
  // as ManException too.
  ZavoSim::failOperation("apm::end", "", SimFailure::Crit, "end failed", 1);
  ZavoSim::failOperation("apm::watchdog", "PS1", SimFailure::Ex, "dog failed", 1);
  EXPECT_THROW(method->begin(&prop), ManException);
  EXPECT_THROW(method->end(&prop), ManException);
  EXPECT_THROW(method->watchdog(), ManException);
  // The scripted failures are used up, so begin passes and watchdog reports true.
  method->begin(&prop);
  EXPECT_TRUE(method->watchdog());
}

TEST_F(ClientLibrary, WatchdogPropertyIsHandedOverInsideApmCreate) {
  ZavoSim::registerWatchdog("PS1", "Acquisition");
  std::unique_ptr<apm> method = made(0);
  // A second creation for the same property must not hand the driver a second watchdog property.
  std::unique_ptr<apm> again = made(0);

  ASSERT_EQ(1u, driver.watchdogs.size());
  EXPECT_STREQ("Acquisition", driver.watchdogs[0]->property());
  EXPECT_TRUE(method->watchdog());
  // Once the device no longer keeps its watchdog, the access method's watchdog reports false.
  ZavoSim::setWatchdogKeeps("PS1", false);
  EXPECT_FALSE(method->watchdog());
}

TEST_F(ClientLibrary, ReadsTheDeviceFileNamedByTheDriverOnce) {
  const std::string path = ::testing::TempDir() + ownName("devices.txt");
  std::ofstream(path) << "property PS2 Status 500\ntag state String list ON OFF\n";
  // The driver's key names the device file; the library reads it inside qellib_apmCreate.
  driver.keys[ZavoSim::FILE_KEY] = path;

  std::unique_ptr<apm> method = made(0, "PS2", "Status");
  // Rewritten after the first creation: a read of it now would add PS3 and drop PS2's state.
  std::ofstream(path) << "property PS3 Status 500\n";
  std::unique_ptr<apm> again = made(0, "PS2", "Status");
  std::remove(path.c_str());

  EXPECT_STREQ("ON", ZavoSim::values("PS2", "Status").getString("state"));
  // PS3 has no values, which shows the second creation did not read the file again.
  EXPECT_EQ(0, ZavoSim::values("PS3", "Status").size());
}

TEST_F(ClientLibrary, AFaultyDeviceFileFailsApmCreateWithItsPlace) {
  const std::string path = ::testing::TempDir() + ownName("faulty.txt");
  std::ofstream(path) << "# devices\nproperty PS2 Status 0\n";
  driver.keys[ZavoSim::FILE_KEY] = path;
  EXPECT_EQ(path + ":2: bad period 0", refusal("PS2", "Status"));
  std::remove(path.c_str());
}

TEST_F(ClientLibrary, ARelativeDeviceFileIsReadInTheProjectDirectoryAndAMissingOneReported) {
  const std::string project = ::testing::TempDir();
  std::string pathArgument = project;
  std::vector<char*> argv = {const_cast<char*>("prog"), const_cast<char*>("-path"), &pathArgument[0]};
  int argc = static_cast<int>(argv.size());
  // Sets the project directory from the -path argument; a relative device file name is read there.
  Resources::begin(argc, argv.data());
  const std::string name = ownName("project_devices.txt");
  std::ofstream(project + "/" + name) << "property PS2 Status 500\ntag state String list ON OFF\n";
  driver.keys[ZavoSim::FILE_KEY] = name;
  std::unique_ptr<apm> method = made(0, "PS2", "Status");
  std::remove((project + "/" + name).c_str());
  EXPECT_STREQ("ON", ZavoSim::values("PS2", "Status").getString("state"));

  // Read once per library: a fresh one for the missing file.
  TearDown();
  SetUp();
  Resources::begin(argc, argv.data());
  driver.keys[ZavoSim::FILE_KEY] = "zavo_client_missing_devices.txt";
  // A missing file is reported by its full path, the project directory followed by the name the
  // key gave.
  EXPECT_EQ(Resources::getProjDir().str() + "zavo_client_missing_devices.txt: cannot be read",
            refusal("PS2", "Status"));
  // Clears the project directory again, so later tests do not read files from it.
  Resources::reset();
}

TEST_F(ClientLibrary, ServiceOpensTakesTokensAndFailsAsScripted) {
  CharString info;
  // The two server names go in as one comma-separated text and come back unchanged in the info
  // text.
  kivKivService* service = qelHandler::qelInit("cs-ccr-a,cs-ccr-b", "", info);
  ASSERT_NE(nullptr, service);
  EXPECT_STREQ("simulated Zavo service: servers 'cs-ccr-a,cs-ccr-b', test server '', 1 devices",
               info.c_str());
  service->setRBACToken({1, 2, 3});
  // The token is kept as the bytes that were handed over.
  EXPECT_EQ((std::vector<signed char>{1, 2, 3}), ZavoSim::token());

  // Two failures queue for the next two token calls and apply in the order scripted.
  ZavoSim::failToken(SimTokenFailure::NoPermission, "refused", 1);
  ZavoSim::failToken(SimTokenFailure::InternalException, "broken", 1);
  EXPECT_THROW(service->setRBACToken({4}), kivNoPermission);
  EXPECT_THROW(service->setRBACToken({4}), kivInternalException);
  ZavoSim::failOperation("qelHandler::qelInit", "", SimFailure::Ex, "no servers", 1);
  EXPECT_THROW(qelHandler::qelInit("", "", info), qelHandlerEx);
  // Neither refused token replaced the one taken earlier.
  EXPECT_EQ((std::vector<signed char>{1, 2, 3}), ZavoSim::token());
}

TEST_F(ClientLibrary, RecordsCallsWithTheirDeviceAndThread) {
  TestHandle handle("PS1", "Acquisition");
  handle.qelHandle();
  handle.qelSetContext(new kivData());
  // The handle still holds the first context data, so qelSetContext frees it when this one takes
  // its place.
  handle.qelSetContext(new kivData());  // the first one is released

  const std::vector<SimCall> calls = ZavoSim::calls();
  // One opening and two context calls; calls[1] is the first context call.
  ASSERT_EQ(3u, calls.size());
  EXPECT_EQ("qelHandler::qelHandle", calls[0].operation);
  EXPECT_EQ("qelHandler::qelSetContext", calls[2].operation);
  EXPECT_EQ("PS1", calls[2].device);
  EXPECT_EQ("Acquisition", calls[2].property);
  // A call made on the test's thread is recorded with that thread.
  EXPECT_EQ(std::this_thread::get_id(), calls[2].thread);
}

// Switched off, no call is recorded while scripted failures still apply; a
// reset switches the record on again.
TEST_F(ClientLibrary, CallsSwitchedOffAreNotRecorded) {
  ZavoSim::keepCalls(false);
  // The failure still applies with recording off and is used up by the first qelHandle, so the
  // second opens.
  ZavoSim::failOperation("qelHandler::qelHandle", "PS1", SimFailure::Ex, "refused", 1);
  TestHandle handle("PS1", "Acquisition");
  EXPECT_THROW(handle.qelHandle(), qelHandlerEx);
  handle.qelHandle();
  EXPECT_TRUE(ZavoSim::calls().empty());

  // The reset in TearDown and SetUp switches recording back on.
  TearDown();
  SetUp();
  TestHandle again("PS1", "Acquisition");
  again.qelHandle();
  EXPECT_EQ(1u, ZavoSim::calls().size());
}

// The driver's key switches the call record off for the library's life when it is 0 only.
TEST_F(ClientLibrary, TheDriversCallsKeyOfZeroSwitchesTheCallRecordOff) {
  const struct {
    const char* value;  // null: no key
    bool recorded;
  } cases[] = {{"0", false}, {"1", true}, {"00", true}, {nullptr, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "no key");
    // A fresh library for each case, since the key is read by the library it is set for.
    TearDown();
    SetUp();
    if (c.value != nullptr) driver.keys[ZavoSim::CALLS_KEY] = c.value;
    // The key is read inside qellib_apmCreate, so it must be set before this creation.
    std::unique_ptr<apm> method = made(0);
    TestHandle handle("PS1", "Acquisition");
    handle.qelHandle();
    bool opened = false;
    // Other calls are recorded as well, so the opening is looked for among all of them rather than
    // at a fixed place.
    for (const SimCall& call : ZavoSim::calls()) opened = opened || call.operation == "qelHandler::qelHandle";
    EXPECT_EQ(c.recorded, opened);
  }
}

// Beyond its bound the record drops the oldest calls and keeps the rest in order.
TEST(CallLog, KeepsTheLatestCallsInOrder) {
  SimCallLog log;
  // Three beyond the bound, so exactly the first three calls are dropped.
  const size_t total = SimCallLog::kMaxCalls + 3;
  for (size_t i = 0; i < total; ++i) {
    // Texts of changing length, so that a reused record has to fit each.
    const std::string device = std::string(i % 40, 'D') + std::to_string(i);
    // Even calls give a null property, which is recorded as an empty text.
    log.add("apm::monitorOn", device.c_str(), i % 2 == 0 ? nullptr : "Acquisition");
  }
  std::vector<SimCall> calls = log.calls();
  ASSERT_EQ(SimCallLog::kMaxCalls, calls.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    // calls[i] holds the call added as number i + 3, the three oldest having been dropped.
    const size_t number = i + 3;
    ASSERT_EQ(std::string(number % 40, 'D') + std::to_string(number), calls[i].device);
    EXPECT_EQ(number % 2 == 0 ? "" : "Acquisition", calls[i].property);
  }
  EXPECT_EQ("apm::monitorOn", calls.back().operation);

  log.clear();
  // After clear the record starts empty, and a null device is kept as an empty text.
  log.add("apm::syncGet", nullptr, nullptr);
  calls = log.calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ("apm::syncGet", calls[0].operation);
  EXPECT_EQ("", calls[0].device);
}

}  // namespace
