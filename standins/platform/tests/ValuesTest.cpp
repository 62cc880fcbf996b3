/*
 * Unit tests for the basic value types: CharString editing, how TimeVar normalises its fraction
 * and converts milliseconds with clamping, typed DynVar lists with deep copies, ErrClass texts and
 * the ErrHdl record list, `formatValue` with a printf-like format text, and `isTrue`.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "BitVar.hxx"
#include "CharString.hxx"
#include "CharVar.hxx"
#include "DynVar.hxx"
#include "ErrClass.hxx"
#include "ErrHdl.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "LongVar.hxx"
#include "TextVar.hxx"
#include "TimeVar.hxx"
#include "UIntegerVar.hxx"

TEST(CharString, ReplaceAndTrim) {
  CharString text("\r a\r\nb \n");
  // `replace` returns the count of replacements: two "\r" and two "\n" leave " ab ".
  EXPECT_EQ(text.replace("\r", ""), 2);
  EXPECT_EQ(text.replace("\n", ""), 2);
  EXPECT_EQ(text, " ab ");
  CharString trailing(text);
  // `trim(true)` trims only the end, while `trim()` trims both ends.
  trailing.trim(true);
  EXPECT_EQ(trailing, " ab");
  text.trim();
  EXPECT_EQ(text, "ab");

  CharString blanks(" \t ");
  blanks.trim();
  EXPECT_TRUE(blanks.isEmpty());
  EXPECT_EQ(CharString(nullptr), "");
  // The length argument keeps the first two characters, so "abc" becomes "ab".
  EXPECT_EQ(CharString("abc", 2) + '!' + "?", "ab!?");
}

TEST(TimeVar, NormalisesTheFraction) {
  struct Case {
    int64_t seconds, nanos, wantSeconds, wantNanos;
  };
  // Nanoseconds are carried into seconds until they lie in [0, 1e9); for example, (1, -1) becomes
  // (0, 999999999) and (-1, -1e9) becomes (-2, 0).
  for (const Case& c : {Case{1, 500000000, 1, 500000000}, Case{1, -1, 0, 999999999},
                        Case{0, 2500000000, 2, 500000000}, Case{-1, -1000000000, -2, 0}}) {
    const TimeVar time(c.seconds, c.nanos);
    EXPECT_EQ(time.getSeconds(), c.wantSeconds) << c.seconds << " " << c.nanos;
    EXPECT_EQ(time.getNanoSeconds(), c.wantNanos) << c.seconds << " " << c.nanos;
  }
  // Negative milliseconds round down to whole seconds, so -1 ms becomes -1 s plus 999000000 ns.
  const TimeVar before = TimeVar::fromMilliSeconds(-1);
  EXPECT_EQ(before.getSeconds(), -1);
  EXPECT_EQ(before.getNanoSeconds(), 999000000);
  EXPECT_EQ(before.toMilliSeconds(), -1);
  // The format is year.month.day hours:minutes:seconds.milliseconds, with 45000000 ns shown as
  // .045.
  EXPECT_EQ(TimeVar(1329945808, 45000000).formatValue(), "2012.02.22 21:23:28.045");
}

TEST(TimeVar, MilliSecondsComeBackWholeAndTimesBeyondThemAreHeldAtTheirEnd) {
  // Every 64-bit count of milliseconds, the earliest ones too (a store file's history may
  // hold them), reads back as itself.
  for (const int64_t ms : {INT64_MIN, INT64_MIN + 1, INT64_MIN + 999, INT64_MIN + 1000, int64_t{-1001},
                           int64_t{-1}, int64_t{0}, int64_t{999}, INT64_MAX - 1000, INT64_MAX}) {
    EXPECT_EQ(TimeVar::fromMilliSeconds(ms).toMilliSeconds(), ms) << ms;
  }
  struct Case {
    int64_t seconds, nanos, wantMs;
  };
  // Times whose millisecond count falls outside int64 clamp to INT64_MIN or INT64_MAX. Just
  // inside, (INT64_MIN/1000 - 1) s is -9223372036854776000 ms, and 999 ms more gives INT64_MIN +
  // 807. Sub-millisecond nanoseconds are dropped: (-2, 500999999) gives -1500.
  for (const Case& c : {Case{INT64_MIN, 0, INT64_MIN}, Case{INT64_MIN / 1000 - 2, 0, INT64_MIN},
                        Case{INT64_MIN / 1000 - 1, 999999999, INT64_MIN + 807},
                        Case{INT64_MAX, 999999999, INT64_MAX}, Case{INT64_MAX / 1000 + 1, 0, INT64_MAX},
                        Case{-2, 500999999, -1500}}) {
    EXPECT_EQ(TimeVar(c.seconds, c.nanos).toMilliSeconds(), c.wantMs) << c.seconds << " " << c.nanos;
  }
}

TEST(DynVar, HoldsCopiesOfItsElementTypeOnly) {
  DynVar list(INTEGER_VAR);
  // The list type code follows from the element type.
  EXPECT_EQ(list.isA(), DYNINTEGER_VAR);
  EXPECT_TRUE(list.append(IntegerVar(7)));
  // `append` copies a value passed by reference but takes ownership of a pointer; values of
  // another type and null are refused with false.
  EXPECT_TRUE(list.append(new IntegerVar(8)));
  EXPECT_FALSE(list.append(TextVar("x")));
  EXPECT_FALSE(list.append(new LongVar(9)));  // refused and deleted: ASan would see a leak
  EXPECT_FALSE(list.append(nullptr));
  ASSERT_EQ(list.getNumberOfItems(), 2u);
  // An index past the end gives null rather than failing.
  EXPECT_EQ(list.getAt(2), nullptr);

  DynVar copy(list);
  // The copy is deep, so changing the original leaves the copy at 7 and the two compare unequal
  // until assigned.
  static_cast<IntegerVar*>(list.getAt(0))->setValue(70);
  EXPECT_EQ(static_cast<const IntegerVar*>(copy.getAt(0))->getValue(), 7);
  EXPECT_NE(copy, list);
  copy = list;
  EXPECT_EQ(copy, list);
  EXPECT_EQ(copy.formatValue(), "[70, 8]");
  EXPECT_TRUE(copy.isDynVar());
  EXPECT_FALSE(IntegerVar(1).isDynVar());
}

TEST(DynVar, TypeCodesOfLists) {
  struct Case {
    VariableType element, list;
  };
  for (const Case& c : {Case{TIME_VAR, DYNTIME_VAR}, Case{BIT_VAR, DYNBIT_VAR}, Case{TEXT_VAR, DYNTEXT_VAR},
                        Case{CHAR_VAR, DYNCHAR_VAR}, Case{LONG_VAR, DYNLONG_VAR},
                        Case{DYNTEXT_VAR, DYNDYN_VAR}, Case{NOTYPE_VAR, NOTYPE_VAR}}) {
    EXPECT_EQ(DynVar(c.element).isA(), c.list) << std::hex << c.element;
  }
  DynVar table(DYNDYN_VAR);
  // A DYNDYN_VAR list takes lists of any element type but no scalar.
  EXPECT_TRUE(table.append(DynVar(TEXT_VAR)));
  EXPECT_TRUE(table.append(DynVar(FLOAT_VAR)));
  EXPECT_FALSE(table.append(BitVar(true)));

  DynVar untyped(NOTYPE_VAR);
  // An untyped list takes any type, but still refuses null.
  EXPECT_TRUE(untyped.append(IntegerVar(1)));
  EXPECT_TRUE(untyped.append(new TextVar("x")));
  EXPECT_FALSE(untyped.append(nullptr));
  EXPECT_EQ(untyped.getNumberOfItems(), 2u);
}

TEST(ErrClass, TextOfItsOwnCode) {
  const ErrClass error(2, 1, 75, "CtrlArghiveHdl", "execute", "missing or wrong argument archVersion");
  EXPECT_EQ(error.getPriority(), 2);
  EXPECT_EQ(error.getErrorType(), 1);
  // For its own id, the error text joins the three note texts with ", "; for any other id, it is
  // "error N".
  EXPECT_EQ(error.getErrorText(error.getErrorId()),
            "CtrlArghiveHdl, execute, missing or wrong argument archVersion");
  EXPECT_EQ(error.getErrorText(76), "error 76");
  // The two-argument form gives the id and its text directly.
  EXPECT_EQ(ErrClass(54, "no such element").getErrorText(54), "no such element");
}

TEST(ErrHdl, KeepsWhatWasReported) {
  ErrHdl::reset();
  // Records are kept in report order until `reset`; the first text becomes note 1 and the second
  // becomes note 2.
  ErrHdl::error(0, 2, 28, "Problems extracting DB name of the driver");
  ErrHdl::error(ErrClass(1, 1, 54, "qelHWMapper::addDpPa", "x: Can't get DPE element type"));
  const std::vector<ErrClass> records = ErrHdl::records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].getErrorId(), 28);
  EXPECT_EQ(records[0].getNote1(), "Problems extracting DB name of the driver");
  EXPECT_EQ(records[1].getNote2(), "x: Can't get DPE element type");
  ErrHdl::reset();
  EXPECT_TRUE(ErrHdl::records().empty());
}

TEST(Variable, FormatsByAFormatText) {
  DynVar texts(TEXT_VAR);
  texts.append(TextVar("x"));
  texts.append(TextVar("y"));
  struct Case {
    std::shared_ptr<Variable> value;
    const char* format;
    const char* want;  // null: the format text is refused
  };
  // An empty format gives the default text. Otherwise the format must hold exactly one conversion
  // that fits the type, with "%%" as a literal; otherwise `invalid_argument` is thrown. An integer
  // takes %d, %x and %.1f but not %ld; "%%d" has no conversion. Texts take only %s, and lists and
  // times take no format.
  const Case cases[] = {
      {std::make_shared<IntegerVar>(42), "", "42"},
      {std::make_shared<IntegerVar>(42), "%05d", "00042"},
      {std::make_shared<IntegerVar>(42), "%.1f", "42.0"},
      {std::make_shared<IntegerVar>(42), "100%% %x", "100% 2a"},
      {std::make_shared<IntegerVar>(42), "%s", nullptr},
      {std::make_shared<IntegerVar>(42), "%d %d", nullptr},
      {std::make_shared<IntegerVar>(42), "%%d", nullptr},
      {std::make_shared<IntegerVar>(42), "%ld", nullptr},
      {std::make_shared<UIntegerVar>(4294967295u), "%u", "4294967295"},
      {std::make_shared<FloatVar>(2.5), "", "2.5"},
      {std::make_shared<FloatVar>(2.5), "%e", "2.500000e+00"},
      {std::make_shared<FloatVar>(2.5), "%d", nullptr},
      {std::make_shared<BitVar>(true), "", "1"},
      {std::make_shared<CharVar>('A'), "%c", "A"},
      {std::make_shared<TextVar>("a\"b"), "", "a\"b"},
      {std::make_shared<TextVar>("a\"b"), "[%s]", "[a\"b]"},
      {std::make_shared<TextVar>("a"), "%d", nullptr},
      {std::make_shared<DynVar>(texts), "", "[x, y]"},
      {std::make_shared<DynVar>(texts), "%s", nullptr},
      {std::make_shared<TimeVar>(1329945808, 45000000), "", "2012.02.22 21:23:28.045"},
      {std::make_shared<TimeVar>(0, 0), "%d", nullptr},
  };
  for (const Case& c : cases) {
    // Uses the default format so a failing case names its value.
    SCOPED_TRACE(std::string(c.value->formatValue().c_str()) + " by '" + c.format + "'");
    if (c.want) {
      EXPECT_EQ(c.value->formatValue(CharString(c.format)), c.want);
    } else {
      EXPECT_THROW(c.value->formatValue(CharString(c.format)), std::invalid_argument);
    }
  }
}

TEST(Variable, TruthTest) {
  struct Case {
    std::shared_ptr<Variable> value;
    bool want;
  };
  // Zero numbers, a false bit, NUL, empty text, a zero time and an empty list are false; the text
  // "0" is true because it is not empty, and one nanosecond makes a time true.
  const Case cases[] = {
      {std::make_shared<IntegerVar>(0), false},     {std::make_shared<IntegerVar>(-1), true},
      {std::make_shared<UIntegerVar>(0u), false},   {std::make_shared<FloatVar>(0.0), false},
      {std::make_shared<FloatVar>(0.5), true},      {std::make_shared<BitVar>(false), false},
      {std::make_shared<BitVar>(true), true},       {std::make_shared<CharVar>('\0'), false},
      {std::make_shared<TextVar>(""), false},       {std::make_shared<TextVar>("0"), true},
      {std::make_shared<TimeVar>(), false},         {std::make_shared<TimeVar>(0, 1), true},
      {std::make_shared<DynVar>(INTEGER_VAR), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value->isTrue(), c.want) << c.value->formatValue().c_str();
}
