/*
 * Tests the driver's internal data-point elements kept by theRsrc. The fixture configures eight
 * element names, loads all but rbac_Token into the platform store, registers them and binds
 * ManClock to a settable value. resolve then gives each name its identifier as the framework
 * would, and the tests check which elements are connected. They also check what a first value
 * through answer4DpId and a later value through the service's hotLink2Internal do: debug
 * arguments, context filters that release the workers through s_Init, the backup state and user
 * tokens. Logged output is captured with printed and matched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CharVar.hxx"
#include "DrvHooks.h"
#include "DynVar.hxx"
#include "HWMapperFixture.h"
#include "IntegerVar.hxx"
#include "LoggedLine.h"
#include "ManClock.h"
#include "QelContextFilter.h"
#include "TextVar.hxx"
#include "TokenFactory.h"
#include "dpeIntern.h"
#include "qelHWService.h"
#include "qelTokens.h"

namespace {

constexpr const char* ARGS = "Drv.drv_MainArgs:_original.._value";
constexpr const char* NUM = "Drv.drv_Num:_original.._value";
constexpr const char* TOKEN = "Drv.rbac_Token:_original.._value";
constexpr const char* FILTERS = "ZavoClient_Filters.:_original.._value";
constexpr const char* BACKUP = "_DataManager.Backup.Status:_original.._value";

// The driver's internal elements registered as at start-up, over the mapper's
// platform, which knows every element but rbac_Token; a hardware service for
// the later values.
class InternalElements : public HWMapperFixture {
 public:
  // Static, so that the plain function clock can read it; tests move it forward by hand.
  static int64_t now;
  static int64_t clock() { return now; }

 protected:
  void SetUp() override {
    HWMapperFixture::SetUp();
    now = 1329945808045;
    ManClock::bind(&clock);
    // Set before registration so that the tests can see filter handling clear it.
    s_Init = true;
    theRsrc.m_cfgDpArgs = ARGS;
    theRsrc.m_cfgDpManNum = NUM;
    theRsrc.m_cfgDpQueOvf = "Drv.zavo_QueueOverflow:_original.._value";
    theRsrc.m_cfgKivSetMess = "Drv.zavo_KivSetMess:_original.._value";
    theRsrc.m_cfgRbacToken = TOKEN;
    theRsrc.m_cfgDpSCFilters = FILTERS;
    theRsrc.m_cfgDpDT = "_Driver2.DT:_original.._value";
    theRsrc.m_cfgDpSuspOnBck = BACKUP;
    Platform::store().loadText(
        "element Drv.drv_MainArgs TEXT\n"
        "element Drv.drv_Num INT\n"
        "element Drv.zavo_QueueOverflow BIT\n"
        "element Drv.zavo_KivSetMess TEXT\n"
        "element ZavoClient_Filters. DYNTEXT\n"
        "element _Driver2.DT TEXT\n"
        "element _DataManager.Backup.Status INT\n",
        "test");
    // Must run after the names above are set.
    registerDpeIntern();
  }

  void TearDown() override {
    // Undoes the registration, the filters, the backup state and every configured name, then
    // unbinds the clock before the base teardown.
    theDpeIntern.rm();
    theRsrc.m_cSCFilters.reset();
    theRsrc.m_cSuspOnBck = 0;
    theRsrc.m_cfgSuspOnBck = 0;
    qelDrvRsrce::forgetBackup();
    for (std::string* name : {&theRsrc.m_cfgDpArgs, &theRsrc.m_cfgDpManNum, &theRsrc.m_cfgDpQueOvf,
                              &theRsrc.m_cfgKivSetMess, &theRsrc.m_cfgRbacToken, &theRsrc.m_cfgDpSCFilters,
                              &theRsrc.m_cfgDpDT, &theRsrc.m_cfgDpSuspOnBck}) {
      name->clear();
    }
    s_Init = true;
    ManClock::bind(nullptr);
    HWMapperFixture::TearDown();
  }

  // Every name gets the identifier the platform has for it, all zero when none,
  // as the framework does it.
  static std::string resolve() {
    return printed([] {
      for (int i = 0; i < theRsrc.getNumberOfDpNames(); ++i) {
        // A name the store does not know leaves id as constructed; setDpIdentifier must still
        // accept it.
        const CharString name = theRsrc.getDpName4Query(i);
        DpIdentifier id;
        Platform::store().getId(name.c_str(), id);
        EXPECT_TRUE(theRsrc.setDpIdentifier(name, id)) << name.c_str();
      }
    });
  }

  static DynVar texts(const std::vector<const char*>& items) {
    DynVar list(TEXT_VAR);
    for (const char* item : items) list.append(TextVar(item));
    return list;
  }

  // The identifier of an element's value, as the framework resolves it.
  static DpIdentifier valueOf(const char* name) {
    DpIdentifier found;
    EXPECT_TRUE(Platform::store().getId(name, found)) << name;
    return found;
  }

  // Counts the qellib_apmCreate calls recorded by ZavoSim, failed ones included, to see how many
  // acquisition methods were remade.
  static int apmCreations() {
    const std::vector<SimCall> calls = ZavoSim::calls();
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [](const SimCall& call) {
      return call.operation == "qellib_apmCreate";
    }));
  }

  qelHWService service_;
};

int64_t InternalElements::now = 0;

TEST_F(InternalElements, NamesResolveAndFourElementsConnect) {
  EXPECT_EQ(theRsrc.getNumberOfDpNames(), 8);
  EXPECT_EQ(theRsrc.getNumberOfIds2Connect(), 8);
  EXPECT_FALSE(theRsrc.allIdsGot());
  // A name that is not one of the eight is rejected.
  EXPECT_FALSE(theRsrc.setDpIdentifier("Drv.other:_original.._value", id("Drv.drv_Num")));
  const std::string logged = resolve();
  EXPECT_TRUE(theRsrc.allIdsGot());
  // The first and last match coincide, so exactly one connection error is logged, the one for
  // rbac_Token.
  EXPECT_EQ(logged.find("connection error"), logged.rfind("connection error")) << logged;
  expectLogged(
      logged,
      "qelDrvRsrce::setDpIdentifier: internal DPE Drv.rbac_Token:_original.._value connection error");

  const struct {
    const char* name;
    bool connected;
  } entries[] = {{ARGS, true},
                 {NUM, false},
                 {"Drv.zavo_QueueOverflow:_original.._value", false},
                 {"Drv.zavo_KivSetMess:_original.._value", false},
                 {TOKEN, false},
                 {FILTERS, true},
                 {"_Driver2.DT:_original.._value", false},
                 {BACKUP, true}};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(entries[i].name);
    EXPECT_EQ(theRsrc.getDpName4Query(i), entries[i].name);
    DpIdentifier known;
    Platform::store().getId(entries[i].name, known);
    EXPECT_EQ(theRsrc.getInternalDpId(i), known);
    // Only ARGS, FILTERS and BACKUP get their identifier back from getId2Connect and count as
    // internal; the other five give an empty identifier.
    EXPECT_EQ(theRsrc.getId2Connect(i), entries[i].connected ? known : DpIdentifier());
    EXPECT_EQ(theRsrc.isInternalDpId(known), entries[i].connected ? DrvRsrce::INTERNAL_DP_ID : 0);
    // The unresolved rbac_Token holds the all-zero identifier, which names nothing.
    EXPECT_EQ(theRsrc.getIndexOfHotlink(known), known.isNull() ? -1 : i);
  }
  EXPECT_EQ(theRsrc.getIndexOfHotlink(id("A.i1")), -1);
  // Index −1 and index 8, one past the eight names, both throw an int.
  for (const int outside : {-1, 8}) {
    EXPECT_THROW(theRsrc.getDpName4Query(outside), int);
    EXPECT_THROW(theRsrc.getId2Connect(outside), int);
    EXPECT_THROW(theRsrc.getInternalDpId(outside), int);
  }
}

TEST_F(InternalElements, IdentifierOfAnUnconnectedElementOutlivesTheCall) {
  resolve();
  // For an unconnected element the reference returned still reads null after other lookups and
  // after NUM is given an identifier.
  const DpIdentifier& none = theRsrc.getId2Connect(1);
  theRsrc.getId2Connect(0);
  theRsrc.setDpIdentifier(NUM, id("A.i2"));
  theRsrc.getId2Connect(1);
  EXPECT_TRUE(none.isNull());
}

TEST_F(InternalElements, FirstFilterValueBuildsTheFiltersOnceAndRemakesEveryAcquisitionMethod) {
  ASSERT_TRUE(add("A.i1", config("D$P$tg", 1002)));
  ASSERT_TRUE(add("A.i2", config("E$P$tg", 1002)));
  resolve();
  const int made = apmCreations();
  // The first method that cannot be remade does not keep the next from it.
  ZavoSim::failOperation("qellib_apmCreate", "D", SimFailure::Ex, "no memory", 1);
  const std::string logged = printed([] {
    theRsrc.answer4DpId(valueOf(FILTERS), texts({"", "x", "Bad/a=long,x", "\r\n Good/a=long,1 \n"}).clone());
  });
  // The empty entry and "x" are passed over without a log, and only "Bad/a=long,x" is logged as
  // wrong; the padded Good entry is trimmed to the key "Good".
  EXPECT_EQ(logged.find("context filter init error"), logged.rfind("context filter init error")) << logged;
  expectLogged(logged,
               "qelDrvRsrce::answer4DpId: \"Bad/a=long,x\" context filter init error - wrong data format");
  EXPECT_NE(logged.find(") D$P - no memory\n"), std::string::npos) << logged;
  // Both addresses' methods are remade: D's failed attempt is logged and counted, and E's still
  // follows.
  EXPECT_EQ(apmCreations(), made + 2);
  EXPECT_FALSE(s_Init);
  pmapper<qelContextFilt*>* filters = theRsrc.m_cSCFilters.get();
  ASSERT_NE(filters, nullptr);
  ASSERT_EQ(filters->len(), 1);
  EXPECT_STREQ(filters->key(0), "Good");

  // Later values change nothing until the driver restarts.
  theRsrc.answer4DpId(valueOf(FILTERS), texts({"Other/a=long,2"}).clone());
  // Neither a repeated first value nor a hotlink replaces the filter set or remakes methods.
  service_.hotLink2Internal(valueOf(FILTERS), texts({"Other/a=long,2"}).clone());
  EXPECT_EQ(theRsrc.m_cSCFilters.get(), filters);
  EXPECT_EQ(filters->len(), 1);
  EXPECT_EQ(apmCreations(), made + 2);
}

TEST_F(InternalElements, MissingFilterElementReleasesTheWorkersWithoutFilters) {
  ASSERT_TRUE(add("A.i1", config("D$P$tg", 1002)));
  const int made = apmCreations();
  // The filters element fails to connect: the workers are released anyway, with an empty filter
  // set.
  const std::string logged = printed([] { theRsrc.setDpIdentifier(FILTERS, DpIdentifier()); });
  expectLogged(
      logged,
      "qelDrvRsrce::setDpIdentifier: internal DPE ZavoClient_Filters.:_original.._value connection error");
  EXPECT_FALSE(s_Init);
  qelDrvRsrce::waitSCFs();
  ASSERT_NE(theRsrc.m_cSCFilters, nullptr);
  EXPECT_EQ(theRsrc.m_cSCFilters->len(), 0);
  // One address configured, so one method is remade; FILTERS sits at index 5 and stays
  // unconnected.
  EXPECT_EQ(apmCreations(), made + 1);
  EXPECT_EQ(theRsrc.getId2Connect(5), DpIdentifier());
}

TEST_F(InternalElements, DebugOptionsFollowTheFirstAndEveryLaterValue) {
  resolve();
  const DpIdentifier args = valueOf(ARGS);
  const struct {
    const char* name;
    std::function<void(Variable*)> deliver;
    const char* expected;
  } steps[] = {
      {"first value", [&](Variable* v) { theRsrc.answer4DpId(args, v); }, "-m 0x00000010 -f D$*"},
      {"empty later value", [&](Variable* v) { service_.hotLink2Internal(args, v); }, "-m 0xffffffff"},
      {"later value", [&](Variable* v) { service_.hotLink2Internal(args, v); }, "-m 0xffffffff -qf E$* "},
      {"unconnected element", [](Variable* v) { theRsrc.answer4DpId(valueOf(NUM), v); },
       "-m 0xffffffff -qf E$* "},
      {"unknown element", [&](Variable* v) { service_.hotLink2Internal(id("A.txt"), v); },
       "-m 0xffffffff -qf E$* "},
  };
  // "-m 0x10" is shown as "-m 0x00000010". An empty later value gives "-m 0xffffffff" with no
  // filter, and a later value without -m keeps that mask and appends its own text with a trailing
  // space. The last two deliveries change nothing.
  const char* values[] = {"-m 0x10 -f D$*", "", "-qf E$*", "-m 0x20", "-m 0x20"};
  for (size_t i = 0; i < std::size(steps); ++i) {
    steps[i].deliver(new TextVar(values[i]));
    EXPECT_EQ(theRsrc.getArgs(), steps[i].expected) << steps[i].name;
  }
}

TEST_F(InternalElements, RedundancyStateStopsTheWorkProcedure) {
  resolve();
  const DpIdentifier backup = valueOf(BACKUP);
  // With m_cfgSuspOnBck at 0 the backup value is stored but isBackup stays false.
  theRsrc.answer4DpId(backup, new IntegerVar(1));
  EXPECT_FALSE(qelDrvRsrce::isBackup()) << "not followed without cfgSuspendOnBackup";
  theRsrc.m_cfgSuspOnBck = 500;
  EXPECT_TRUE(qelDrvRsrce::isBackup());
  // A value of 0 ends backup only once more than m_cfgSuspOnBck has passed: isBackup is still true
  // at +500.
  service_.hotLink2Internal(backup, new IntegerVar(0));
  now += 500;
  EXPECT_TRUE(qelDrvRsrce::isBackup());
  // The text "1" does not start backup again: at +501 after the 0, isBackup is false.
  service_.hotLink2Internal(backup, new TextVar("1"));
  now += 1;
  EXPECT_FALSE(qelDrvRsrce::isBackup());
  // A nonzero integer starts backup at once, and the following 0 ends it after 501.
  service_.hotLink2Internal(backup, new IntegerVar(2));
  EXPECT_TRUE(qelDrvRsrce::isBackup());
  service_.hotLink2Internal(backup, new IntegerVar(0));
  now += 501;
  EXPECT_FALSE(qelDrvRsrce::isBackup());
}

// Values of rbac_Token become users' tokens under their address texts.
TEST_F(InternalElements, UserTokenValuesAreStoredByAddress) {
  const RBAC::Testing::TokenFactory factory;
  // Adds rbac_Token to the store so that it resolves in this test.
  Platform::store().loadText("element Drv.rbac_Token DYNCHAR\n", "token");
  resolve();
  DynVar value(CHAR_VAR);
  // The five bytes include a NUL; the address text is "D$P", which ends at that NUL, and one token
  // is stored under it.
  for (char c : std::string("D$P\0x", 5)) value.append(CharVar(c));
  service_.hotLink2Internal(valueOf(TOKEN), value.clone());
  EXPECT_TRUE(theTokens.contains("D$P"));
  EXPECT_EQ(theTokens.size(), 1u);
  theTokens.clear();
}

}  // namespace
