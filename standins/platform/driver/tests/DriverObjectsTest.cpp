/*
 * Tests the driver framework's objects one at a time: DrvRsrce reading a driver section into the
 * shared driverState, HWObject's status bits and buffer ownership, HWMapper's registry of objects
 * and configuration entries, AddressIndex ordering, PeriphAddr's ownership of its transformation,
 * and the stack of live DrvRsrce instances. The configuration tests write a temporary file, call
 * Resources::begin on it, pull entries with getNextEntry and pass each one to
 * DrvRsrce::commonKeyWord. Resources, driverState and Platform hold process-wide state, so these
 * tests reset them before and after they run, or the next test would see leftover values.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "AddressIndex.hxx"
#include "DriverState.hxx"
#include "DrvRsrce.hxx"
#include "FakeDriver.hxx"
#include "HWMapper.hxx"
#include "HWObject.hxx"
#include "IntegerVar.hxx"
#include "Manager.hxx"
#include "PeriphAddr.hxx"
#include "Platform.hxx"
#include "Resources.hxx"

namespace {

using namespace std::string_literals;

// A configuration file of this process's own: copies of the tests run side by side.
std::string configFile(const std::string& name) {
  // For example, a TempDir of "/tmp/", the name "x" and process 4242 give "/tmp/x.4242.config".
  return ::testing::TempDir() + name + "." + std::to_string(getpid()) + ".config";
}

// Both addressFile lines are read in turn, and each one replaces the value before it. The relative
// path is joined to the -path directory, giving "/project/config/addresses". The absolute path is
// kept as written.
TEST(DrvRsrce, ARelativeAddressFileIsReadInTheProjectDirectory) {
  const std::string config = configFile("drv_rsrce_address_file");
  std::ofstream(config) << "[Driver]\naddressFile = config/addresses\naddressFile = /elsewhere/addresses\n";
  std::vector<std::string> args = {"prog", "-path", "/project", "-config", config};
  std::vector<char*> argv;
  // argv points into the strings held by args, so args must stay unchanged while argv is in use.
  for (std::string& arg : args) argv.push_back(&arg[0]);
  int argc = static_cast<int>(argv.size());
  Resources::begin(argc, argv.data());
  for (const char* expected : {"/project/config/addresses", "/elsewhere/addresses"}) {
    // Each pass reads exactly one entry, so the second pass checks that the second addressFile
    // line replaced the first.
    ASSERT_EQ(Resources::getNextEntry(), CFG_OK);
    EXPECT_TRUE(DrvRsrce::commonKeyWord());
    EXPECT_EQ(driverState().addressFile(), expected);
  }
  // Without these resets, the parsed entries and the address file would carry over into later
  // tests.
  Resources::reset();
  driverState().reset();
  std::remove(config.c_str());
}

// Resources::begin on the configuration file `config`, written with the given lines of a
// driver's section.
void beginDriverSection(const std::string& config, const std::string& lines) {
  std::ofstream(config) << "[Driver]\n" << lines;
  std::vector<std::string> args = {"prog", "-config", config};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(&arg[0]);
  int argc = static_cast<int>(argv.size());
  Resources::begin(argc, argv.data());
}

// The records of the framework, the platform's record of requests and its value archive
// follow the key; a value that does not read leaves them as they were.
TEST(DrvRsrce, KeepRecordsSwitchesTheRecords) {
  struct Case {
    std::string lines;
    bool kept;
  };
  // The last value that reads wins. "no" does not read, so the earlier 0 stays. "yes" reads as
  // true. The s-suffixed literals keep their embedded NUL, so "1\0junk" and "1\0" are not 1, and
  // the earlier 0 stays.
  const Case cases[] = {
      {"keepRecords = 0\n", false},
      {"keepRecords = 0\nkeepRecords = 1\n", true},
      {"keepRecords = 0\nkeepRecords = no\n", false},
      {"keepRecords = yes\n", true},
      // Whole: a NUL and what follows it are part of the value.
      {"keepRecords = 0\nkeepRecords = 1\0junk\n"s, false},
      {"keepRecords = 0\nkeepRecords = 1\0\n"s, false},
  };
  const std::string config = configFile("drv_rsrce_keep_records");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    // The records switch persists across cases, so each case starts from the reset state.
    driverState().reset();
    Platform::reset();
    beginDriverSection(config, c.lines);
    while (Resources::getNextEntry() == CFG_OK) EXPECT_TRUE(DrvRsrce::commonKeyWord());
    // This hook call is kept only while records are on, so it counts toward hookCalls exactly when
    // c.kept is true.
    driverState().recordHook("probe");
    const DpIdentifier element = Platform::store().addElement("Drv.value", DPELEMENT_INT);
    // A single dpSet feeds all three records below. Each of them must then hold one entry when
    // records are kept, and none when they are not.
    ASSERT_TRUE(Manager::dpSet(element, IntegerVar(7), Manager::eventId, nullptr, false));
    EXPECT_EQ(driverState().hookCalls().size(), c.kept ? 1u : 0u);
    EXPECT_EQ(Platform::requests().size(), c.kept ? 1u : 0u);
    EXPECT_EQ(Platform::store().archived(element)->size(), c.kept ? 1u : 0u);
    Resources::reset();
  }
  driverState().reset();
  Platform::reset();
  std::remove(config.c_str());
}

// runTime is milliseconds in decimal digits and nothing else; another value is reported,
// escaped, and keeps the run time.
TEST(DrvRsrce, RunTimeIsDigitsOrReported) {
  // The report is refused + the escaped value + tail. The empty value gives refused + tail with
  // nothing between them.
  const std::string refused = "DrvRsrce: runTime '";
  const std::string tail = "' is not a number of milliseconds\n";
  // INT64_MAX is accepted, and one past it is refused. After an accepted 1500, a refused value
  // keeps 1500. With no earlier value, the run time stays at the reset value of 0. Control bytes
  // are reported as hex escapes: ESC as \x1B and NUL as \x00.
  const struct {
    std::string lines;
    int64_t runTime;
    std::string reported;
  } cases[] = {
      {"runTime = 1500\n", 1500, ""},
      {"runTime = 0\n", 0, ""},
      {"runTime = 9223372036854775807\n", INT64_MAX, ""},
      {"runTime = 1500\nrunTime = 9223372036854775808\n", 1500, refused + "9223372036854775808" + tail},
      {"runTime = 99999999999999999999\n", 0, refused + "99999999999999999999" + tail},
      {"runTime = -1\n", 0, refused + "-1" + tail},
      {"runTime = \" 5\"\n", 0, refused + " 5" + tail},
      {"runTime = +5\n", 0, refused + "+5" + tail},
      {"runTime = 5s\n", 0, refused + "5s" + tail},
      {"runTime = \"\"\n", 0, refused + tail},
      {"runTime = \"5\x1b[2J\"\n", 0, refused + "5\\x1B[2J" + tail},
      // Whole: a NUL is no digit, inside the value or at its end.
      {"runTime = 15\0junk\n"s, 0, refused + "15\\x00junk" + tail},
      {"runTime = 15\0\n"s, 0, refused + "15\\x00" + tail},
      {"runTime = \"15\0 x\"\n"s, 0, refused + "15\\x00 x" + tail},
  };
  const std::string config = configFile("drv_rsrce_run_time");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    driverState().reset();
    beginDriverSection(config, c.lines);
    ::testing::internal::CaptureStderr();
    while (Resources::getNextEntry() == CFG_OK) DrvRsrce::commonKeyWord();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.reported);
    EXPECT_EQ(driverState().runTime(), c.runTime);
    Resources::reset();
  }
  driverState().reset();
  std::remove(config.c_str());
}

// Setting a bit below 64 also sets its companion at bit + 64: bit 2 gives {2, 66}. Bits from 64 up
// have no companion. Bit 128 is refused and leaves every bit off.
TEST(HWObject, StatusBitsHaveCompanions) {
  struct Case {
    const char* name;
    bool set;
    uint32_t bit;
    bool accepted;
    std::vector<uint32_t> on;
  };
  const Case cases[] = {
      {"set below 64", true, 2, true, {2, 66}},
      {"clear below 64 defines it", false, 3, true, {67}},
      {"set from 64 on", true, 70, true, {70}},
      {"outside the set", true, 128, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWObject object;
    // For the clear case, the bit is set first so there is something to clear. Setting 3 turns on
    // 3 and 67, and clearing 3 then leaves {67}.
    if (!c.set) object.setSbit(c.bit);
    EXPECT_EQ(c.set ? object.setSbit(c.bit) : object.clearSbit(c.bit), c.accepted);
    HWObject::StatusBits want;
    for (uint32_t bit : c.on) want.set(bit);
    EXPECT_EQ(object.getStatus(), want);
  }
}

// setData on the buffer the object already holds keeps it, while a new buffer frees the old one.
// cutData hands the buffer to the caller and leaves null. clone keeps the dynamic type but none of
// the fields: every getter returns its default.
TEST(HWObject, OwnsItsBufferAndClonesEmpty) {
  CountedObject object;
  object.setAddress("A$x");
  object.setType(1003);
  object.setDlen(8);
  object.setSubindex(2);
  object.setNumberOfElements(2);
  object.setSbit(4);
  object.setObjSrcType(srcGeneralQ);
  object.setOrgTime(TimeVar(5, 0));
  object.setData(new char[8]());
  object.setData(object.getData());  // onto itself: kept
  object.setData(new char[8]());     // the first is freed
  char* buffer = object.cutData();
  EXPECT_EQ(object.getData(), nullptr);
  // After cutData the caller owns the buffer. It was made with new[], so it is freed with
  // delete[].
  delete[] buffer;

  const std::unique_ptr<HWObject> clone(object.clone());
  EXPECT_NE(dynamic_cast<CountedObject*>(clone.get()), nullptr);
  EXPECT_EQ(clone->getAddress(), "");
  EXPECT_EQ(clone->getType(), 0);
  EXPECT_EQ(clone->getDlen(), 0);
  EXPECT_EQ(clone->getSubindex(), 0);
  EXPECT_EQ(clone->getNumberOfElements(), 0);
  EXPECT_TRUE(clone->getStatus().none());
  EXPECT_EQ(clone->getObjSrcType(), srcSpont);
  EXPECT_EQ(clone->getOrgTime(), TimeVar());
  EXPECT_EQ(clone->getData(), nullptr);
}

// The mapper owns the objects registered with it. Lookup compares address text, and a null object
// or null probe is refused.
TEST(HWMapper, FindsRegisteredObjectsByAddressText) {
  HWMapper mapper;
  auto* first = new CountedObject;
  first->setAddress("A$one");
  auto* second = new CountedObject;
  second->setAddress("A$two");
  EXPECT_TRUE(mapper.addHWObject(first));
  EXPECT_TRUE(mapper.addHWObject(second));
  EXPECT_FALSE(mapper.addHWObject(nullptr));

  HWObject probe;
  probe.setAddress("A$two");
  EXPECT_EQ(mapper.findHWAddr(&probe), second);
  probe.setAddress("A$three");
  EXPECT_EQ(mapper.findHWAddr(&probe), nullptr);
  EXPECT_EQ(mapper.findHWAddr(nullptr), nullptr);

  // clrHWObject gives ownership of second back to the caller, which is why it is deleted below. A
  // second call fails because second is no longer registered.
  EXPECT_TRUE(mapper.clrHWObject(second));  // handed back
  EXPECT_FALSE(mapper.clrHWObject(second));
  probe.setAddress("A$two");
  EXPECT_EQ(mapper.findHWAddr(&probe), nullptr);
  delete second;
  EXPECT_EQ(CountedObject::alive, 1);  // the mapper deletes the first
}

// The framework asks whether a configuration is entered on every value.
TEST(HWMapper, AConfigurationIsEnteredUntilEachEntryIsRemoved) {
  HWMapper mapper;
  PeriphAddr conf("A$in", 1003, 2, 0);
  DpIdentifier id, other, unknown;
  id.setDp(1);
  other.setDp(2);
  unknown.setDp(3);
  EXPECT_FALSE(mapper.isEntered(&conf));
  EXPECT_TRUE(mapper.addDpPa(id, &conf));
  EXPECT_TRUE(mapper.addDpPa(other, &conf));
  EXPECT_FALSE(mapper.clrDpPa(unknown, &conf));
  EXPECT_TRUE(mapper.clrDpPa(id, &conf));
  EXPECT_TRUE(mapper.isEntered(&conf));
  EXPECT_TRUE(mapper.clrDpPa(other, &conf));
  EXPECT_FALSE(mapper.isEntered(&conf));
  EXPECT_TRUE(mapper.addDpPa(id, &conf));
  EXPECT_TRUE(mapper.isEntered(&conf));
  // conf is declared after the mapper, so it is destroyed first. Clearing the last entry leaves
  // the mapper's table without a pointer to it.
  mapper.clrDpPa(id, &conf);
}

// When two objects share an address text, the first one registered is found. Once it is removed,
// the second one is found.
TEST(HWMapper, FindsTheFirstRegisteredOfTheSameAddressText) {
  HWMapper mapper;
  auto* first = new CountedObject;
  auto* second = new CountedObject;
  for (CountedObject* object : {first, second}) {
    object->setAddress("A$same");
    EXPECT_TRUE(mapper.addHWObject(object));
  }
  HWObject probe;
  probe.setAddress("A$same");
  EXPECT_EQ(mapper.findHWAddr(&probe), first);
  EXPECT_TRUE(mapper.clrHWObject(first));
  delete first;
  EXPECT_EQ(mapper.findHWAddr(&probe), second);
  EXPECT_TRUE(mapper.clrHWObject(second));
  delete second;
  EXPECT_EQ(mapper.findHWAddr(&probe), nullptr);
}

// An address's entries stay in the order they were added, whichever of them goes; the address
// goes with its last one.
TEST(AddressIndex, KeepsTheOrderOfWhatStays) {
  struct Case {
    const char* name;
    std::vector<int> removed;
    std::vector<int> left;
  };
  const Case cases[] = {
      {"the first", {1}, {2, 3}},   {"a middle one", {2}, {1, 3}}, {"the last", {3}, {1, 2}},
      {"all but one", {1, 3}, {2}}, {"all", {2, 1, 3}, {}},        {"one not there", {4}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AddressIndex<int> index;
    // The entry 9 under A$y checks that removals under A$x leave other addresses untouched.
    for (int entry : {1, 2, 3}) index.add("A$x", entry);
    index.add("A$y", 9);
    for (int entry : c.removed) index.remove("A$x", entry);
    std::vector<int> left;
    // visit returns true only when the address still has entries. first returns null once the
    // address has gone.
    EXPECT_EQ(index.visit("A$x", [&left](int entry) { left.push_back(entry); }), !c.left.empty());
    EXPECT_EQ(left, c.left);
    const int* first = index.first("A$x");
    EXPECT_EQ(first != nullptr ? *first : 0, c.left.empty() ? 0 : c.left.front());
    ASSERT_NE(index.first("A$y"), nullptr);
    EXPECT_EQ(*index.first("A$y"), 9);
  }
}

// The configuration owns its transformation: setting a new one deletes the previous one, and the
// destructor deletes the one it holds.
TEST(PeriphAddr, OwnsItsTransformationUntilRemoved) {
  {
    PeriphAddr conf("A$x", 1003, 0x41, 3);
    // For mode 0x41 the direction reads as 1, while getMode still returns the whole 0x41.
    EXPECT_EQ(conf.getDirection(), 1);
    EXPECT_EQ(conf.getMode(), 0x41);
    conf.setTransform(new IntTransformation);
    conf.setTransform(conf.getTransform());    // onto itself: kept
    conf.setTransform(new IntTransformation);  // the first is deleted
    EXPECT_EQ(IntTransformation::alive, 1);
    // removeTransform hands the transformation out and leaves null. That makes 2 alive: the
    // removed one and the next one set. Both go at the end of the scope, leaving 0.
    const std::unique_ptr<Transformation> removed(conf.removeTransform());
    EXPECT_EQ(conf.getTransform(), nullptr);
    conf.setTransform(new IntTransformation);
    EXPECT_EQ(IntTransformation::alive, 2);
  }
  EXPECT_EQ(IntTransformation::alive, 0);
}

// The latest resources alive serve the framework, whatever order they go in.
TEST(DrvRsrce, LatestAliveServes) {
  DrvRsrce* before = DrvRsrce::registered();
  auto first = std::make_unique<DrvRsrce>();
  auto second = std::make_unique<DrvRsrce>();
  auto third = std::make_unique<DrvRsrce>();
  EXPECT_EQ(DrvRsrce::registered(), third.get());
  second.reset();
  EXPECT_EQ(DrvRsrce::registered(), third.get());
  third.reset();
  EXPECT_EQ(DrvRsrce::registered(), first.get());
  first.reset();
  EXPECT_EQ(DrvRsrce::registered(), before);
}

}  // namespace
