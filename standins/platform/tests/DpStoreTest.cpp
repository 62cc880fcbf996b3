#include "DpStore.hxx"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BitVar.hxx"
#include "DynVar.hxx"
#include "ErrHdl.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "LongVar.hxx"
#include "TextVar.hxx"
#include "UIntegerVar.hxx"

namespace {

using namespace std::string_literals;

// A file of this process's own in the working folder: copies of the suite may run side by side.
std::string ownFile(const char* name) {
  return std::string(name) + "." + std::to_string(getpid());
}

TEST(DpIdentifier, EqualOnlyWhenAllSevenPartsAre) {
  DpIdentifier base;
  EXPECT_TRUE(base.isNull());
  base.setSystem(1);
  base.setDp(2);
  base.setEl(3);
  base.setConfig(4);
  base.setDetail(5);
  base.setAttr(6);
  base.setDpType(7);
  EXPECT_FALSE(base.isNull());
  void (DpIdentifier::*setters[])(int32_t) = {
      &DpIdentifier::setSystem, &DpIdentifier::setDp,   &DpIdentifier::setEl,    &DpIdentifier::setConfig,
      &DpIdentifier::setDetail, &DpIdentifier::setAttr, &DpIdentifier::setDpType};
  for (auto setter : setters) {
    DpIdentifier other = base;
    EXPECT_EQ(other, base);
    (other.*setter)(99);
    EXPECT_NE(other, base);
    EXPECT_FALSE(other.isNull());
  }
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    store.addElement("Drv.drv_Num", DPELEMENT_INT);
    store.addElement("Drv.sub.flag", DPELEMENT_BIT);
    store.addElement("Filters.", DPELEMENT_DYNTEXT);
  }
  DpStore store;
};

TEST_F(Store, NamesResolveToIdentifiers) {
  struct Case {
    const char* name;
    bool found;
    int32_t dp, el, config, attr;
  };
  const Case cases[] = {
      {"Drv.drv_Num", true, 1, 1, DPCONFIGNR_NOCONFIGNR, DPATTRIBUTE_NONE},
      {"System1:Drv.drv_Num:_original.._value", true, 1, 1, DPCONFIGNR_ORIGINAL, DPATTRIBUTE_VALUE},
      {"Drv.sub.flag:_original.._stime", true, 1, 3, DPCONFIGNR_ORIGINAL, DPATTRIBUTE_STIME},
      {"Drv.sub", true, 1, 2, DPCONFIGNR_NOCONFIGNR, DPATTRIBUTE_NONE},  // a record on the way
      {"Filters.:_original.._value", true, 2, 0, DPCONFIGNR_ORIGINAL, DPATTRIBUTE_VALUE},
      {"Filters", true, 2, 0, DPCONFIGNR_NOCONFIGNR, DPATTRIBUTE_NONE},
      {"Drv.drv_Num:_original.2._value", true, 1, 1, DPCONFIGNR_ORIGINAL, DPATTRIBUTE_VALUE},
      {"Drv.drv_Num:_original.2x._value", false, 0, 0, 0, 0},
      {"Drv.drv_Num:_original.._status", false, 0, 0, 0, 0},
      {"Drv.drv_Num:_online.._value", false, 0, 0, 0, 0},
      {"Drv.nothing", false, 0, 0, 0, 0},
      {"Drv..drv_Num", false, 0, 0, 0, 0},
      {"Other:Drv.drv_Num", false, 0, 0, 0, 0},
      {"System1:", false, 0, 0, 0, 0},
      {"System1Drv.drv_Num", false, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0},
      {nullptr, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    DpIdentifier id;
    ASSERT_EQ(store.getId(c.name, id), c.found);
    if (!c.found) continue;
    EXPECT_EQ(id.getSystem(), DpStore::SYSTEM_NUMBER);
    EXPECT_EQ(id.getDp(), c.dp);
    EXPECT_EQ(id.getEl(), c.el);
    EXPECT_EQ(id.getConfig(), c.config);
    EXPECT_EQ(id.getAttr(), c.attr);
    EXPECT_EQ(id.getDpType(), c.dp);
  }
  DpIdentifier id;
  ASSERT_TRUE(store.getId("Drv.sub.flag:_original.._value", id));
  CharString name;
  ASSERT_TRUE(store.getName(id, name));
  EXPECT_EQ(name, "Drv.sub.flag:_original.._value");
  DpElementType type;
  ASSERT_TRUE(store.getId("Drv.sub", id));
  ASSERT_TRUE(store.getElementType(id, type));
  EXPECT_EQ(type, DPELEMENT_RECORD);
  EXPECT_EQ(store.read(id), nullptr);
}

TEST_F(Store, RefusesBadElements) {
  EXPECT_THROW(store.addElement("Drv.drv_Num", DPELEMENT_INT), std::invalid_argument);
  EXPECT_THROW(store.addElement("Drv.drv_Num.below", DPELEMENT_INT), std::invalid_argument);
  EXPECT_THROW(store.addElement("Drv.", DPELEMENT_INT), std::invalid_argument);  // the root has children
  EXPECT_THROW(store.addElement("Drv.blob", DPELEMENT_BLOB), std::invalid_argument);
  EXPECT_THROW(store.addElement("Drv.x:_original.._value", DPELEMENT_INT), std::invalid_argument);
  EXPECT_THROW(store.addAlias("A", "Drv.missing"), std::invalid_argument);
  store.addAlias("A", "Drv.drv_Num");
  EXPECT_THROW(store.addAlias("A", "Drv.sub.flag"), std::invalid_argument);
  CharString name;
  ASSERT_TRUE(store.getAliasName("A", name));
  EXPECT_EQ(name, "Drv.drv_Num");
}

TEST_F(Store, WritesConvertToTheElementType) {
  DpIdentifier num, flag, filters;
  ASSERT_TRUE(store.getId("Drv.drv_Num", num));
  ASSERT_TRUE(store.getId("Drv.sub.flag", flag));
  ASSERT_TRUE(store.getId("Filters.", filters));
  DynVar texts(TEXT_VAR);
  texts.append(TextVar("a"));
  DynVar numbers(INTEGER_VAR);
  numbers.append(IntegerVar(1));
  DynVar untypedText(NOTYPE_VAR);
  untypedText.append(TextVar("b"));
  DynVar textB(TEXT_VAR);
  textB.append(TextVar("b"));
  struct Case {
    const DpIdentifier* id;
    std::shared_ptr<Variable> value;
    DpWriteResult result;
    std::shared_ptr<Variable> stored;
  };
  const Case cases[] = {
      {&num, std::make_shared<FloatVar>(-2.9), DP_WRITE_OK, std::make_shared<IntegerVar>(-2)},
      {&num, std::make_shared<UIntegerVar>(4294967295u), DP_WRITE_OK, std::make_shared<IntegerVar>(-1)},
      {&num, std::make_shared<LongVar>(12), DP_WRITE_OK, std::make_shared<IntegerVar>(12)},
      {&num, std::make_shared<FloatVar>(1e300), DP_WRITE_WRONG_TYPE, nullptr},
      {&num, std::make_shared<TextVar>("1"), DP_WRITE_WRONG_TYPE, nullptr},
      {&flag, std::make_shared<IntegerVar>(2), DP_WRITE_OK, std::make_shared<BitVar>(true)},
      {&filters, std::make_shared<DynVar>(texts), DP_WRITE_OK, std::make_shared<DynVar>(texts)},
      {&filters, std::make_shared<DynVar>(numbers), DP_WRITE_WRONG_TYPE, nullptr},
      {&filters, std::make_shared<DynVar>(untypedText), DP_WRITE_OK, std::make_shared<DynVar>(textB)},
      {&filters, std::make_shared<TextVar>("a"), DP_WRITE_WRONG_TYPE, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value->formatValue().c_str());
    const auto before = store.read(*c.id);
    ASSERT_EQ(store.write(*c.id, *c.value, TimeVar(5, 0)), c.result);
    EXPECT_EQ(*store.read(*c.id), c.stored ? *c.stored : *before);
  }
  DpIdentifier stime;
  ASSERT_TRUE(store.getId("Drv.drv_Num:_original.._stime", stime));
  EXPECT_EQ(*store.read(stime), TimeVar(5, 0));
  EXPECT_EQ(store.write(stime, TimeVar(), TimeVar()), DP_WRITE_NOT_A_VALUE);
}

// Switched off, writes still store the value but archive none; a clear
// switches the archive on again.
TEST_F(Store, ArchiveSwitchedOffKeepsNoValues) {
  DpIdentifier num;
  ASSERT_TRUE(store.getId("Drv.drv_Num", num));
  ASSERT_EQ(store.write(num, IntegerVar(1), TimeVar(5, 0)), DP_WRITE_OK);
  store.keepArchive(false);
  ASSERT_EQ(store.write(num, IntegerVar(2), TimeVar(6, 0)), DP_WRITE_OK);
  EXPECT_EQ(*store.read(num), IntegerVar(2));
  ASSERT_EQ(store.archived(num)->size(), 1u);

  store.clear();
  SetUp();
  ASSERT_TRUE(store.getId("Drv.drv_Num", num));
  ASSERT_EQ(store.write(num, IntegerVar(3), TimeVar(7, 0)), DP_WRITE_OK);
  ASSERT_EQ(store.archived(num)->size(), 1u);
  EXPECT_EQ(*store.archived(num)->front().value, IntegerVar(3));
}

// A written value of the element's type is kept itself, not copied; another type is
// kept converted.
TEST_F(Store, AValueOfTheElementsTypeIsKeptShared) {
  DpIdentifier num;
  ASSERT_TRUE(store.getId("Drv.drv_Num", num));
  const auto same = std::make_shared<const IntegerVar>(4);
  ASSERT_EQ(store.write(num, same, TimeVar(5, 0)), DP_WRITE_OK);
  ASSERT_EQ(store.archived(num)->size(), 1u);
  EXPECT_EQ(store.archived(num)->front().value, same);
  const auto other = std::make_shared<const FloatVar>(2.5);
  ASSERT_EQ(store.write(num, other, TimeVar(6, 0)), DP_WRITE_OK);
  ASSERT_EQ(store.archived(num)->size(), 2u);
  const ArchivedValue& converted = *std::next(store.archived(num)->begin());
  EXPECT_EQ(*converted.value, IntegerVar(2));
  EXPECT_EQ(*store.read(num), IntegerVar(2));
  EXPECT_EQ(*same, IntegerVar(4));
}

// The archived values of an element, as their integers, oldest first.
std::vector<int32_t> archivedNumbers(const DpStore& store, const char* name) {
  DpIdentifier id;
  std::vector<int32_t> numbers;
  if (!store.getId(name, id)) return numbers;
  for (const ArchivedValue& entry : *store.archived(id)) {
    numbers.push_back(static_cast<const IntegerVar&>(*entry.value).getValue());
  }
  return numbers;
}

// Two elements with values to archive, and a record of errors of the test's own.
class ArchiveBound : public Store {
 protected:
  void SetUp() override {
    Store::SetUp();
    ErrHdl::reset();
    store.addElement("Other.value", DPELEMENT_INT);
    ASSERT_TRUE(store.getId("Drv.drv_Num", num));
    ASSERT_TRUE(store.getId("Other.value", other));
  }
  void TearDown() override { ErrHdl::reset(); }

  DpIdentifier num, other;
};

// Beyond the whole archive's bound the value archived first goes, whichever element it is
// of; the first time one goes, one error says so, until the store is cleared.
TEST_F(ArchiveBound, BeyondItTheValuesArchivedFirstGoAndTheFirstDropIsSaidOnce) {
  store.setMaxArchivedValues(3);
  struct Write {
    const DpIdentifier* id;
    int32_t value;
  };
  for (const Write& w : {Write{&num, 1}, Write{&other, 10}, Write{&num, 2}, Write{&other, 11}, Write{&num, 3},
                         Write{&num, 4}}) {
    ASSERT_EQ(store.write(*w.id, IntegerVar(w.value), TimeVar(w.value, 0)), DP_WRITE_OK);
  }
  EXPECT_EQ(archivedNumbers(store, "Drv.drv_Num"), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(archivedNumbers(store, "Other.value"), (std::vector<int32_t>{11}));
  EXPECT_EQ(store.archivedValues(), 3u);
  ASSERT_EQ(store.write(other, IntegerVar(12), TimeVar(12, 0)), DP_WRITE_OK);
  EXPECT_EQ(archivedNumbers(store, "Drv.drv_Num"), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(archivedNumbers(store, "Other.value"), (std::vector<int32_t>{12}));
  const std::vector<ErrClass> errors = ErrHdl::records();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].getErrorId(), DpStore::ARCHIVE_BOUND_ERROR);
  EXPECT_EQ(errors[0].getNote2(),
            "value archive: more than 3 values (archiveMaxValues): the oldest archived values are dropped");

  // A lower bound drops at once; a clear brings the default and the error back.
  store.setMaxArchivedValues(1);
  EXPECT_EQ(archivedNumbers(store, "Other.value"), (std::vector<int32_t>{12}));
  EXPECT_EQ(ErrHdl::records().size(), 1u);
  store.clear();
  Store::SetUp();
  EXPECT_EQ(store.maxArchivedValues(), DpStore::DEFAULT_MAX_ARCHIVED_VALUES);
  store.setMaxArchivedValues(1);
  ASSERT_TRUE(store.getId("Drv.drv_Num", num));
  for (int32_t value : {5, 6}) ASSERT_EQ(store.write(num, IntegerVar(value), TimeVar(value, 0)), DP_WRITE_OK);
  EXPECT_EQ(archivedNumbers(store, "Drv.drv_Num"), (std::vector<int32_t>{6}));
  EXPECT_EQ(ErrHdl::records().size(), 2u);
}

// A store file's history is what the project is loaded with: kept whole beyond the bound, read
// in time order among the values written while running, which alone the bound drops, those
// archived first first.
TEST_F(ArchiveBound, AStoreFileKeepsAllItsHistoryBeyondItAndOnlyValuesWrittenWhileRunningGo) {
  store.setMaxArchivedValues(3);
  store.loadText(
      "history Drv.drv_Num 10 = 101\nhistory Drv.drv_Num 30 = 103\nhistory Drv.drv_Num 50 = 105\n"
      "history Drv.drv_Num 70 = 107\nhistory Other.value 20 = 202\nhistory Other.value 40 = 204\n",
      "many.store");
  EXPECT_EQ(archivedNumbers(store, "Drv.drv_Num"), (std::vector<int32_t>{101, 103, 105, 107}));
  EXPECT_EQ(archivedNumbers(store, "Other.value"), (std::vector<int32_t>{202, 204}));
  EXPECT_TRUE(ErrHdl::records().empty());

  struct Write {
    const DpIdentifier* id;
    int32_t value;
    int64_t ms;
  };
  for (const Write& w : {Write{&num, 1, 60}, Write{&other, 2, 5}, Write{&num, 3, 80}, Write{&other, 4, 45},
                         Write{&num, 5, 30}}) {
    ASSERT_EQ(store.write(*w.id, IntegerVar(w.value), TimeVar::fromMilliSeconds(w.ms)), DP_WRITE_OK);
  }
  // The first two written, 1 at 60 and 2 at 5, went; the others stand in time order among the
  // history (after a history value of the same time).
  EXPECT_EQ(archivedNumbers(store, "Drv.drv_Num"), (std::vector<int32_t>{101, 103, 5, 105, 107, 3}));
  EXPECT_EQ(archivedNumbers(store, "Other.value"), (std::vector<int32_t>{202, 204, 4}));
  EXPECT_EQ(store.archivedValues(), 3u);
  EXPECT_EQ(ErrHdl::records().size(), 1u);

  // Down to no value written while running: the history stays.
  store.setMaxArchivedValues(0);
  EXPECT_EQ(archivedNumbers(store, "Drv.drv_Num"), (std::vector<int32_t>{101, 103, 105, 107}));
  EXPECT_EQ(archivedNumbers(store, "Other.value"), (std::vector<int32_t>{202, 204}));
  EXPECT_EQ(store.archivedValues(), 0u);
}

// A history loaded in any order stands among the values written while running as one in time
// order does, and the bound drops those values alone, alike.
TEST_F(ArchiveBound, AHistoryInAnyOrderStandsAmongValuesWrittenWhileRunningAsInTimeOrder) {
  const std::vector<int> orders[] = {{10, 30, 50, 70}, {70, 50, 30, 10}, {30, 70, 10, 50}};
  for (const std::vector<int>& order : orders) {
    DpStore loaded;
    loaded.addElement("A.x", DPELEMENT_INT);
    loaded.setMaxArchivedValues(2);
    std::string text;
    for (const int ms : order)
      text += "history A.x " + std::to_string(ms) + " = " + std::to_string(100 + ms) + "\n";
    loaded.loadText(text, "history");
    DpIdentifier x;
    ASSERT_TRUE(loaded.getId("A.x", x));
    for (const auto& [value, ms] : {std::pair<int32_t, int64_t>{1, 60}, {3, 30}, {5, 30}}) {
      ASSERT_EQ(loaded.write(x, IntegerVar(value), TimeVar::fromMilliSeconds(ms)), DP_WRITE_OK);
    }
    // The first drop takes the element's oldest written while running: 3, of the same time as 5.
    EXPECT_EQ(archivedNumbers(loaded, "A.x"), (std::vector<int32_t>{110, 130, 5, 150, 1, 170})) << order[0];
    EXPECT_EQ(loaded.archivedValues(), 2u) << order[0];
  }
  EXPECT_EQ(ErrHdl::records().size(), std::size(orders)) << "one drop said per store";
}

// An element at its own limit drops its oldest itself: the whole archive's bound then takes
// the oldest value still archived, of another element, and counts the values kept.
TEST_F(ArchiveBound, AValueAnElementDroppedItselfIsNotDroppedAgainByIt) {
  ASSERT_EQ(store.write(num, IntegerVar(1), TimeVar(1, 0)), DP_WRITE_OK);
  ASSERT_EQ(store.write(other, IntegerVar(1), TimeVar(1, 0)), DP_WRITE_OK);
  const auto last = static_cast<int32_t>(DpStore::MAX_ARCHIVED) + 1;
  for (int32_t value = 2; value <= last; ++value) {
    ASSERT_EQ(store.write(num, IntegerVar(value), TimeVar(value, 0)), DP_WRITE_OK);
  }
  ASSERT_EQ(archivedNumbers(store, "Drv.drv_Num").front(), 2);
  store.setMaxArchivedValues(DpStore::MAX_ARCHIVED);
  EXPECT_TRUE(archivedNumbers(store, "Other.value").empty());
  EXPECT_EQ(archivedNumbers(store, "Drv.drv_Num").front(), 2);
  EXPECT_EQ(store.archivedValues(), DpStore::MAX_ARCHIVED);
  ASSERT_EQ(store.write(other, IntegerVar(2), TimeVar(last + 1, 0)), DP_WRITE_OK);
  const std::vector<int32_t> kept = archivedNumbers(store, "Drv.drv_Num");
  EXPECT_EQ(kept.size(), DpStore::MAX_ARCHIVED - 1);
  EXPECT_EQ(kept.front(), 3);
  EXPECT_EQ(archivedNumbers(store, "Other.value"), (std::vector<int32_t>{2}));
}

// An element written on and on far beyond its own limit leaves the archive's order with no
// more than a bounded number of entries of values it dropped itself; taking them out keeps
// the order of those still archived.
TEST_F(ArchiveBound, AnElementFarBeyondItsOwnLimitKeepsTheOrderOfTheOthers) {
  ASSERT_EQ(store.write(other, IntegerVar(1), TimeVar(1, 0)), DP_WRITE_OK);
  const auto last = 3 * static_cast<int32_t>(DpStore::MAX_ARCHIVED) + 10;
  for (int32_t value = 2; value <= last; ++value) {
    ASSERT_EQ(store.write(num, IntegerVar(value), TimeVar(value, 0)), DP_WRITE_OK);
  }
  ASSERT_EQ(store.write(other, IntegerVar(2), TimeVar(last + 1, 0)), DP_WRITE_OK);
  EXPECT_EQ(store.archivedValues(), DpStore::MAX_ARCHIVED + 2);
  // The values archived first that are still archived go first: the other element's first
  // value, then the element's oldest, archived before the other's second.
  store.setMaxArchivedValues(DpStore::MAX_ARCHIVED + 1);
  EXPECT_EQ(archivedNumbers(store, "Other.value"), (std::vector<int32_t>{2}));
  store.setMaxArchivedValues(DpStore::MAX_ARCHIVED - 1);
  EXPECT_EQ(archivedNumbers(store, "Drv.drv_Num").front(),
            last - static_cast<int32_t>(DpStore::MAX_ARCHIVED) + 3);
  EXPECT_EQ(archivedNumbers(store, "Other.value"), (std::vector<int32_t>{2}));
}

TEST(StoreFile, LoadsElementsValuesAndAliases) {
  const std::string fileName = ownFile("platform_store_test.dpl");
  const char* path = fileName.c_str();
  {
    std::ofstream file(path);
    file << "# sample\n"
            "element Demo.Settings.man_Num INT = 7\n"
            "element Demo.Settings.man_Text TEXT = \"a \\\"b\\\"\"\n"
            "\n"
            "element Demo.State.since TIME = 1500\n"
            "element Demo.State.ratio FLOAT = -0.25\n"
            "element Demo.State.on BIT = true\n"
            "element Demo.State.list DYNUINT = [1, 2 ,3]\n"
            "element Demo.State.none DYNTEXT = []\n"
            "element Demo.State.plain CHAR\n"
            "alias Demo.Settings.man_Num NumAlias\n";
  }
  DpStore store;
  store.loadFile(path);
  std::remove(path);
  EXPECT_EQ(*store.read("Demo.Settings.man_Num"), IntegerVar(7));
  EXPECT_EQ(*store.read("Demo.Settings.man_Text:_original.._value"), TextVar("a \"b\""));
  EXPECT_EQ(*store.read("Demo.State.since"), TimeVar(1, 500000000));
  EXPECT_EQ(*store.read("Demo.State.ratio"), FloatVar(-0.25));
  EXPECT_EQ(*store.read("Demo.State.on"), BitVar(true));
  EXPECT_EQ(store.read("Demo.State.list")->formatValue(), "[1, 2, 3]");
  EXPECT_EQ(store.read("Demo.State.none")->formatValue(), "[]");
  // Initial values are no archived values.
  DpIdentifier num;
  ASSERT_TRUE(store.getId("Demo.Settings.man_Num", num));
  EXPECT_TRUE(store.archived(num)->empty());
  CharString name;
  ASSERT_TRUE(store.getAliasName("NumAlias", name));
  EXPECT_EQ(name, "Demo.Settings.man_Num");
  EXPECT_THROW(store.loadFile("no/such/file"), std::runtime_error);
}

// A file's value equal to the type's default in value but not in text is kept as written.
TEST(StoreFile, KeepsANegativeZero) {
  DpStore store;
  store.loadText("element A.zero FLOAT = 0\nelement A.negative FLOAT = -0.0\n", "t");
  EXPECT_EQ(store.read("A.zero")->formatValue(), FloatVar(0.0).formatValue());
  EXPECT_EQ(store.read("A.negative")->formatValue(), FloatVar(-0.0).formatValue());
}

// A FLOAT text beyond a double's range is refused as an INT one is: infinity for a finite text,
// or 0 for a non-zero one, is a value nobody wrote. A subnormal keeps what it can and stays, and
// so do the texts of 0 and of infinity.
TEST(StoreFile, RefusesFloatTextsBeyondTheRangeAsBadNumbers) {
  struct Case {
    const char* text;
    bool refused;
    double value;
  };
  const Case cases[] = {
      {"1e999", true, 0},
      {"-1e999", true, 0},
      {"1.7976931348623159e308", true, 0},  // beyond the largest once rounded
      {"0x1p1024", true, 0},
      {"1e-400", true, 0},
      {"-1e-400", true, 0},
      {"2e-324", true, 0},  // below half the least subnormal
      {"0x1p-1080", true, 0},
      {"1e308", false, 1e308},
      {"1.7976931348623157e308", false, 1.7976931348623157e308},
      {"4.9e-324", false, 4.9406564584124654e-324},  // the least subnormal, inexact
      {"1e-310", false, 1e-310},
      {"0x1p-1074", false, 0x1p-1074},
      {"0", false, 0.0},
      {"0.0e-999", false, 0.0},
      {"-0e99999", false, -0.0},
      {"inf", false, HUGE_VAL},
      {"-infinity", false, -HUGE_VAL},
  };
  // An element's value, a history value and a list's item, with the line each is on.
  const struct {
    const char* before;
    const char* after;
    int line;
  } forms[] = {
      {"element A.x FLOAT = ", "\n", 1},
      {"element A.x FLOAT\nhistory A.x 5 = ", "\n", 2},
      {"element A.x DYNFLOAT = [1, ", "]\n", 1},
  };
  for (const Case& c : cases) {
    for (const auto& form : forms) {
      DpStore store;
      const std::string text = std::string(form.before) + c.text + form.after;
      try {
        store.loadText(text, "t");
        EXPECT_FALSE(c.refused) << text;
      } catch (const std::runtime_error& e) {
        EXPECT_TRUE(c.refused) << text << ": " << e.what();
        EXPECT_EQ(e.what(), "t:" + std::to_string(form.line) + ": bad number '" + c.text + "'");
      }
    }
    if (c.refused) continue;
    DpStore store;
    store.loadText(std::string("element A.x FLOAT = ") + c.text + "\n", "t");
    const double value = static_cast<const FloatVar&>(*store.read("A.x")).getValue();
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
  }
}

// A FLOAT text reads as the project's number reader reads it, the same bits on every system
// (the test runs under Wine too): hexadecimal texts rounded to even, subnormals, and NaN
// payloads, which the C libraries of Windows read otherwise.
TEST(StoreFile, FloatTextsGiveTheSameBitsOnEverySystem) {
  const struct {
    const char* text;
    uint64_t bits;
  } cases[] = {
      {"0x1.8p1", 0x4008000000000000u},
      {"0x1.00000000000008p0", 0x3ff0000000000000u},      // half-way: to even, down
      {"0x1.00000000000018p0", 0x3ff0000000000002u},      // half-way: to even, up
      {"0x1.000000000000080001p0", 0x3ff0000000000001u},  // just above half-way
      {"0X1P-1022", 0x0010000000000000u},
      {"0x1.fffffffffffff7ffp-1023", 0x0010000000000000u},  // rounds up to the least normal
      {"0x0.8p-1073", 0x0000000000000001u},
      {"0x1.8p-1074", 0x0000000000000002u},
      {"0x.1p4", 0x3ff0000000000000u},
      {"0x1p+3", 0x4020000000000000u},
      {"-0x1.fffffffffffffp1023", 0xffefffffffffffffu},
      {"874.6608637135094e0", 0x408b554972ea2517u},
      {"2.2250738585072011e-308", 0x000fffffffffffffu},
      {"1e23", 0x44b52d02c7e14af6u},
      {"9007199254740993", 0x4340000000000000u},
      {"nan", 0x7ff8000000000000u},
      {"nan(0x5)", 0x7ff8000000000005u},
      {"nan(123)", 0x7ff800000000007bu},
      {"-nan(7)", 0xfff8000000000007u},
  };
  const auto bitsOf = [](const Variable& value) {
    const double number = static_cast<const FloatVar&>(value).getValue();
    uint64_t bits = 0;
    std::memcpy(&bits, &number, sizeof bits);
    return bits;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DpStore store;
    store.loadText(std::string("element A.x FLOAT = ") + c.text + "\nelement A.list DYNFLOAT = [" + c.text +
                       "]\nhistory A.x 5 = " + c.text + "\n",
                   "t");
    EXPECT_EQ(bitsOf(*store.read("A.x")), c.bits);
    const auto listValue = store.read("A.list");
    const auto& list = static_cast<const DynVar&>(*listValue);
    ASSERT_EQ(list.getNumberOfItems(), 1u);
    EXPECT_EQ(bitsOf(*list.getAt(0)), c.bits);
    DpIdentifier id;
    ASSERT_TRUE(store.getId("A.x", id));
    ASSERT_EQ(store.archived(id)->size(), 1u);
    EXPECT_EQ(bitsOf(*store.archived(id)->front().value), c.bits);
  }
}

// A number is read whole, to the end of its word: a NUL in it, or after it, is a character that
// is no part of the number, refused as any other, and shown escaped.
TEST(StoreFile, ANulInANumberIsABadNumber) {
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"element A.x INT = 12\0junk\n"s, "t:1: bad number '12\\x00junk'"},
      {"element A.x INT = 12\0\n"s, "t:1: bad number '12\\x00'"},
      {"element A.x INT = 12\0 x\n"s, "t:1: bad number '12\\x00'"},
      {"element A.x UINT = 7\0\n"s, "t:1: bad number '7\\x00'"},
      {"element A.x CHAR = 65\0B\n"s, "t:1: bad number '65\\x00B'"},
      {"element A.x TIME = 1000\0\n"s, "t:1: bad number '1000\\x00'"},
      {"element A.x DYNINT = [1, 2\0]\n"s, "t:1: bad number '2\\x00'"},
      {"element A.x FLOAT = 1.5\0junk\n"s, "t:1: bad number '1.5\\x00junk'"},
      {"element A.x FLOAT = 1.5\0\n"s, "t:1: bad number '1.5\\x00'"},
      {"element A.x FLOAT = 0x1p3\0\n"s, "t:1: bad number '0x1p3\\x00'"},
      {"element A.x FLOAT = nan(5)\0\n"s, "t:1: bad number 'nan(5)\\x00'"},
      {"element A.x DYNFLOAT = [1\0.5]\n"s, "t:1: bad number '1\\x00.5'"},
      {"element A.x FLOAT\nhistory A.x 5\0 = 1\n"s, "t:2: bad number '5\\x00'"},
      {"element A.x FLOAT\nhistory A.x 5 = 2.5\0\n"s, "t:2: bad number '2.5\\x00'"},
      {"element A.x BIT = true\0\n"s, "t:1: bad bit 'true\\x00'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    DpStore store;
    try {
      store.loadText(c.text, "t");
      ADD_FAILURE() << "loaded";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST(StoreFile, ReportsTheFirstFaultWithItsLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"element A.x INT = 1\nelement A.y INT = 2147483648\n", "t:2: bad number '2147483648'"},
      {"element A.x INT = 1 2\n", "t:1: unexpected text after the value"},
      {"element A.x TEXT = abc\n", "t:1: a text value is written in double quotes"},
      {"element A.x TEXT = \"abc\n", "t:1: unterminated text value"},
      {"element A.x DYNINT = [1, 2\n", "t:1: a list value ends with ']'"},
      {"element A.x NUMBER\n", "t:1: unknown element type 'NUMBER'"},
      {"element A.x INT 4\n", "t:1: expected '=' before the value"},
      {"elements A.x INT\n", "t:1: unknown keyword 'elements'"},
      {"element A.x\n", "t:1: incomplete line"},
      {"alias A.x B\n", "t:1: alias of an unknown element 'A.x'"},
  };
  for (const Case& c : cases) {
    DpStore store;
    try {
      store.loadText(c.text, "t");
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    DpIdentifier id;
    EXPECT_FALSE(store.getId("A.y", id)) << c.text;  // nothing past the fault
    EXPECT_FALSE(store.getId("A.x", id)) << c.text;  // nor before it
  }
}

// A file that does not load whole is not loaded: every kind of line before its fault is undone.
TEST(StoreFile, AFileThatDoesNotLoadWholeLeavesTheStoreAsItWas) {
  DpStore store;
  store.loadText("element A.x INT = 1\nhistory A.x 1000 = 4\nalias A.x AX\n", "first");
  const std::string fileName = ownFile("platform_store_half.dpl");
  const char* path = fileName.c_str();
  const auto writeFile = [path](const char* text) { std::ofstream(path, std::ios::binary) << text; };
  writeFile(
      "element A.y INT = 2\n"
      "element B.z INT = 3\n"
      "history A.x 5000 = 9\n"
      "format A.x \"%d\"\n"
      "alias A.y AY\n"
      "element A.y INT\n");
  try {
    store.loadFile(path);
    ADD_FAILURE() << "loaded";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), std::string(path) + ":6: element 'A.y' exists already");
  }
  DpIdentifier id;
  EXPECT_FALSE(store.getId("A.y", id));
  EXPECT_FALSE(store.getId("B.z", id));
  CharString name;
  EXPECT_FALSE(store.getAliasName("AY", name));
  ASSERT_TRUE(store.getAliasName("AX", name));
  ASSERT_TRUE(store.getId("A.x", id));
  EXPECT_EQ(*store.read(id), IntegerVar(1));
  ASSERT_EQ(store.archived(id)->size(), 1u);
  EXPECT_EQ(*store.archived(id)->front().value, IntegerVar(4));
  EXPECT_EQ(store.getFormat(id), "");
  // Not counted as loaded: once mended, it loads.
  writeFile("element A.y INT = 2\n");
  EXPECT_TRUE(store.loadFileOnce(path));
  std::remove(path);
  ASSERT_TRUE(store.getId("A.y", id));
  EXPECT_EQ(*store.read(id), IntegerVar(2));
}

// A store file's history reads back in time order whatever the order of its lines; lines of the
// same time in the order the files give them, a later file's after an earlier one's.
TEST(StoreFile, HistoryReadsBackInTimeOrderWhateverTheOrderOfItsLines) {
  struct Case {
    const char* what;
    std::vector<std::vector<int64_t>> files;  // the times of each file's history lines, in its order
  };
  // Many lines of a few times, out of order: more than a sort keeps in order by chance.
  std::vector<int64_t> fewTimes;
  for (int64_t line = 0; line < 200; ++line) fewTimes.push_back(line * 7 % 5 * 10);
  const Case cases[] = {
      {"time order", {{10, 20, 30, 40}}},        {"newest first", {{40, 30, 20, 10}}},
      {"shuffled", {{30, 10, 50, 20, 40}}},      {"equal times", {{20, 10, 20, 10, 20}}},
      {"many lines of a few times", {fewTimes}}, {"two files", {{20, 10, 30}, {30, 10, 20, 5}}},
  };
  for (const Case& c : cases) {
    DpStore store;
    store.loadText("element A.x INT\n", "elements");
    // Each line's value is its place among all the lines: in order of time, then of place.
    std::vector<std::pair<int64_t, int32_t>> lines;
    for (const std::vector<int64_t>& file : c.files) {
      std::string text;
      for (const int64_t ms : file) {
        const auto place = static_cast<int32_t>(lines.size());
        text += "history A.x " + std::to_string(ms) + " = " + std::to_string(place) + "\n";
        lines.emplace_back(ms, place);
      }
      store.loadText(text, "history");
    }
    std::sort(lines.begin(), lines.end());
    std::vector<int32_t> expected;
    for (const auto& line : lines) expected.push_back(line.second);
    EXPECT_EQ(archivedNumbers(store, "A.x"), expected) << c.what;
  }
}

}  // namespace
