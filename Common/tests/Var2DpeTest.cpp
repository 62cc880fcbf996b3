/*
 * Tests var2dpe::set, which turns a platform variable into a new, unlocked kiv_vars holder of the
 * matching type. The variable can be a scalar or a DynVar list, and qel::dump checks the contents
 * as text. Time values are converted by the chosen TS_FORMAT. Unsupported variable types and
 * double time formats give null. The typed setters fill only holders of their own type.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BitVar.hxx"
#include "CharVar.hxx"
#include "DynVar.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "LongVar.hxx"
#include "Qel2Dpe.h"
#include "TextVar.hxx"
#include "TimeVar.hxx"
#include "UIntegerVar.hxx"

namespace {

// Each value is deleted after being appended, so callers pass freshly new'd variables and the list
// is the only thing they keep.
std::shared_ptr<Variable> listOf(VariableType element, std::initializer_list<const Variable*> values) {
  auto list = std::make_shared<DynVar>(element);
  for (const Variable* value : values) {
    list->append(*value);
    delete value;
  }
  return list;
}

TEST(Var2Dpe, SetMakesAHolderOfTheVariablesType) {
  struct Case {
    std::shared_ptr<Variable> var;
    var2dpe::TS_FORMAT ts;
    int type;
    const char* text;
  };
  const auto DEFAULT = var2dpe::TS_DEFAULT;
  // TimeVar takes seconds and nanoseconds. By default 10 s and 5000000 ns give 10005 ms, and
  // 5999999 ns truncates to the same 10005. (-1, 500000000) gives -500. The nano format gives
  // 10005000000. Lists dump comma-separated, and an empty list dumps as empty text.
  const Case cases[] = {
      {std::make_shared<IntegerVar>(-5), DEFAULT, 1002, "-5"},
      {std::make_shared<FloatVar>(0.5), DEFAULT, 1004, "0.50000000000000000000"},
      {std::make_shared<BitVar>(true), DEFAULT, 1006, "TRUE"},
      {std::make_shared<TextVar>("abc"), DEFAULT, 1007, "abc"},
      {std::make_shared<TextVar>(), DEFAULT, 1007, ""},
      {std::make_shared<CharVar>('A'), DEFAULT, 1008, "0x41"},
      {std::make_shared<TimeVar>(10, 5000000), DEFAULT, 1001, "10005"},
      {std::make_shared<TimeVar>(10, 5000000), var2dpe::TS_LONGLONGNANO, 1001, "10005000000"},
      {std::make_shared<TimeVar>(10, 5999999), DEFAULT, 1001, "10005"},
      {std::make_shared<TimeVar>(-1, 500000000), DEFAULT, 1001, "-500"},
      {listOf(INTEGER_VAR, {}), DEFAULT, 1002, ""},
      {listOf(INTEGER_VAR, {new IntegerVar(1), new IntegerVar(2)}), DEFAULT, 1002, "1, 2"},
      {listOf(FLOAT_VAR, {new FloatVar(-1)}), DEFAULT, 1004, "-1.00000000000000000000"},
      {listOf(BIT_VAR, {new BitVar(false), new BitVar(true)}), DEFAULT, 1006, "FALSE, TRUE"},
      {listOf(TEXT_VAR, {new TextVar("a"), new TextVar("")}), DEFAULT, 1007, "a, "},
      {listOf(CHAR_VAR, {new CharVar('\xff')}), DEFAULT, 1008, "0xff"},
      {listOf(TIME_VAR, {new TimeVar(1, 0), new TimeVar(2, 1000000)}), var2dpe::TS_LONGLONGNANO, 1001,
       "1000000000, 2001000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The returned holder is owned by the caller, hence the unique_ptr.
    std::unique_ptr<kiv_vars> v(var2dpe::set(*c.var, c.ts));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type, c.type);
    EXPECT_FALSE(v->lock);
    CharString out;
    qel::dump(out, v.get());
    EXPECT_STREQ(out.c_str(), c.text);
  }
}

TEST(Var2Dpe, UnsupportedTypesAndFormatsGiveNull) {
  const TimeVar time(10, 0);
  const UIntegerVar unsignedValue(1);
  const LongVar longValue(1);
  const auto dynTimes = listOf(TIME_VAR, {new TimeVar(1, 0)});
  // The double time formats are refused for single times and lists alike. Unsigned and long
  // variables, and lists of unsigned, have no holder type.
  EXPECT_EQ(var2dpe::set(time, var2dpe::TS_DOUBLEMILLI), nullptr);
  EXPECT_EQ(var2dpe::set(time, var2dpe::TS_DOUBLENANO), nullptr);
  EXPECT_EQ(var2dpe::set(*dynTimes, var2dpe::TS_DOUBLEMILLI), nullptr);
  EXPECT_EQ(var2dpe::set(unsignedValue, var2dpe::TS_DEFAULT), nullptr);
  EXPECT_EQ(var2dpe::set(longValue, var2dpe::TS_DEFAULT), nullptr);
  EXPECT_EQ(var2dpe::set(*listOf(UINTEGER_VAR, {}), var2dpe::TS_DEFAULT), nullptr);
}

TEST(Var2Dpe, SettersFillOnlyHoldersOfTheirType) {
  const BitVar bit(true);
  kiv_vars bytes;
  bytes.alloc(1008, 1);
  // set_bool fills a byte holder (1008) with 1 but returns false on an int holder (1002).
  EXPECT_TRUE(var2dpe::set_bool(&bytes, var2dpe::TS_DEFAULT, bit));
  EXPECT_EQ(bytes.pByte[0], 1);

  kiv_vars ints;
  ints.alloc(1002, 1);
  EXPECT_FALSE(var2dpe::set_bool(&ints, var2dpe::TS_DEFAULT, bit));
  EXPECT_FALSE(var2dpe::set_double(&ints, var2dpe::TS_DEFAULT, FloatVar(1.0)));
  EXPECT_FALSE(var2dpe::set_int(&ints, var2dpe::TS_DEFAULT, TextVar("1")));
  // set_int takes an IntegerVar but refuses a TextVar holding "1".
  EXPECT_TRUE(var2dpe::set_int(&ints, var2dpe::TS_DEFAULT, IntegerVar(3)));
  EXPECT_EQ(ints.pInt[0], 3);

  // The long, short and float setters all refuse an int holder, even for an integer value.
  for (auto setter : {var2dpe::set_long, var2dpe::set_short, var2dpe::set_float}) {
    EXPECT_FALSE(setter(&ints, var2dpe::TS_DEFAULT, IntegerVar(3)));
  }
}

}  // namespace
