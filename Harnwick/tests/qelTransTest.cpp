/*
 * Checks the converter that turns platform values into the middleware's fixed-size items and back;
 * trans(element, type) from the fixture builds one converter for an element kind and an item type.
 * Outgoing cases call toPeriph into zeroed bytes and read the item back with itemText. Incoming
 * cases lay items out as raw bytes with bytesOf and compare toVar's result by isEqual. Each call
 * runs inside printed, so a conversion expected to succeed must log nothing, and a refusal must
 * log exactly its expected line. Dynamic values and text arrays go out as a reference to a holder,
 * which takeHolder reads back into an owning pointer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BitVar.hxx"
#include "CharVar.hxx"
#include "DynVar.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "TextVar.hxx"
#include "TimeVar.hxx"
#include "LoggedLine.h"
#include "TransFixture.h"
#include "UIntegerVar.hxx"

namespace {

using Value = std::shared_ptr<const Variable>;

// Infinity and NaN feed both directions: outgoing they become the lowest value of the item's
// width, and incoming a NaN double becomes 0 or false.
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();

// Each builder wraps a new platform variable in a shared_ptr to const, so the case tables can hold
// values and pass `*value` to the converter.
Value text(const char* value) {
  return std::make_shared<TextVar>(value);
}
Value real(double value) {
  return std::make_shared<FloatVar>(value);
}
Value integer(int32_t value) {
  return std::make_shared<IntegerVar>(value);
}
Value unsignedInt(uint32_t value) {
  return std::make_shared<UIntegerVar>(value);
}
Value character(char value) {
  return std::make_shared<CharVar>(value);
}
Value bit(bool value) {
  return std::make_shared<BitVar>(value);
}
// A dynamic value of `count` integers 0 ... count - 1.
Value integers(int32_t count) {
  // The list is typed INTEGER_VAR; with a count of 8192 and 8-byte items it needs 8192 · 8 = 65536
  // bytes, one more than a 16-bit length holds, which a refusal case relies on.
  auto list = std::make_shared<DynVar>(INTEGER_VAR);
  for (int32_t i = 0; i < count; ++i) list->append(IntegerVar(i));
  return list;
}

// One outgoing case: the element and the type select the converter, value is converted, and item
// is the text itemText must print for the stored bytes.
struct OutCase {
  const char* name;
  int32_t element;
  int32_t type;
  Value value;
  const char* item;
};

class qelTransTest : public TransFixture {
 protected:
  // Every case converts at sub-index 0 into 8 zeroed bytes, which is as wide as the widest fixed
  // item that itemSize reports.
  void expectOutgoing(const OutCase& c) {
    SCOPED_TRACE(c.name);
    std::vector<char> buffer(8, '\0');
    const std::string logged =
        printed([&] { EXPECT_TRUE(trans(c.element, c.type).toPeriph(buffer.data(), 8, *c.value, 0)); });
    EXPECT_EQ(logged, "");
    // itemText reads the item back by its type, so the expected text shows the stored width:
    // -70000 as a short is -70000 + 2 · 65536 = 61072, and read as signed 16 bits it is 61072 −
    // 65536 = -4464.
    EXPECT_EQ(itemText(c.type, buffer.data(), 0), c.item);
  }
};

// 19 char, 20 unsigned, 21 integer, 22 float, 23 bit, 25 text.
TEST_F(qelTransTest, OutgoingItems) {
  // Floats round half away from zero (2.5 to 3, -2.5 to -3). NaN, infinity or a value beyond the
  // width gives the width's lowest value instead of wrapping. Integer and unsigned sources keep
  // only their low bits, so 300 as a byte is 300 − 256 = 44. Text is read as a number first, so
  // "12abc" gives 12 and " 1.7" rounds to 2.
  const OutCase cases[] = {
      {"float rounds half away from zero", 22, 1002, real(2.5), "3"},
      {"negative half", 22, 1002, real(-2.5), "-3"},
      {"below half", 22, 1002, real(2.4), "2"},
      {"zero", 22, 1002, real(0.0), "0"},
      {"float to short", 22, 1003, real(-70000.0), "-4464"},
      {"float to byte", 22, 1008, real(-2.5), "-3"},
      {"float to longlong", 22, 1001, real(-1e15), "-1000000000000000"},
      {"NaN is integer indefinite", 22, 1002, real(NOT_A_NUMBER), "-2147483648"},
      {"infinity is integer indefinite", 22, 1002, real(INF), "-2147483648"},
      {"beyond 32 bits is integer indefinite", 22, 1002, real(3e9), "-2147483648"},
      {"beyond 64 bits is integer indefinite", 22, 1001, real(1e19), "-9223372036854775808"},
      {"float to float beyond its range", 22, 1005, real(1e300), "inf"},
      {"float to double", 22, 1004, real(0.1), "0.10000000000000001"},
      {"float truth", 22, 1006, real(0.5), "1"},
      {"float zero truth", 22, 1006, real(0.0), "0"},
      {"unsigned widens as unsigned to longlong", 20, 1001, unsignedInt(4294967295u), "4294967295"},
      {"unsigned widens as unsigned to double", 20, 1004, unsignedInt(4294967295u), "4294967295"},
      {"unsigned widens as unsigned to float", 20, 1005, unsignedInt(2147483648u), "2.14748365e+09"},
      {"unsigned keeps its low 32 bits as int", 20, 1002, unsignedInt(4294967295u), "-1"},
      {"unsigned low 16 bits", 20, 1003, unsignedInt(65537u), "1"},
      {"integer stays signed", 21, 1001, integer(-1), "-1"},
      {"integer low 16 bits", 21, 1003, integer(70000), "4464"},
      {"integer low 8 bits", 21, 1008, integer(300), "44"},
      {"integer to double", 21, 1004, integer(-5), "-5"},
      {"bit to int", 23, 1002, bit(true), "1"},
      {"char code is unsigned", 19, 1002, character('\xff'), "255"},
      {"char to double", 19, 1004, character('A'), "65"},
      {"char to bool", 19, 1006, character('\0'), "0"},
      {"char to byte", 19, 1008, character('A'), "65"},
      {"text with letters after the number", 25, 1002, text("12abc"), "12"},
      {"text with a leading blank", 25, 1002, text(" 1.7"), "2"},
      {"text read by strtod takes hexadecimal", 25, 1002, text("0x1"), "1"},
      {"empty text", 25, 1002, text(""), "0"},
      {"text beyond double", 25, 1002, text("1e400"), "-2147483648"},
      {"text not a number", 25, 1002, text("nan"), "-2147483648"},
      {"text negative half", 25, 1001, text("-2.5"), "-3"},
      {"text to double beyond its range", 25, 1004, text("1e400"), "inf"},
      {"text to double nan", 25, 1004, text("nan"), "nan"},
      {"text to short", 25, 1003, text("70000"), "4464"},
      {"text bool reads a base-10 integer", 25, 1006, text("1.7"), "1"},
      {"text bool stops at x", 25, 1006, text("0x1"), "0"},
      {"empty text bool", 25, 1006, text(""), "0"},
      {"text first character", 25, 1008, text("Abc"), "65"},
      {"empty text character", 25, 1008, text(""), "0"},
      {"float text with a point", 22, 1007, real(2.5), "2.500000"},
      {"float text with an exponent", 22, 1007, real(1e20), "1.000000e+20"},
      {"whole float text", 22, 1007, real(3.0), "3"},
      {"infinite float text", 22, 1007, real(-INF), "-INF"},
      {"bit text true", 23, 1007, bit(true), "1"},
      {"bit text false", 23, 1007, bit(false), "0"},
      {"integer text", 21, 1007, integer(-42), "-42"},
      {"unsigned text", 20, 1007, unsignedInt(4294967295u), "4294967295"},
      {"text copy", 25, 1007, text("hello"), "hello"},
      {"char text", 19, 1007, character('A'), "A"},
      {"zero char text is empty", 19, 1007, character('\0'), ""},
  };
  // Every case goes through the same helper, and its SCOPED_TRACE names the one that fails.
  for (const OutCase& c : cases) expectOutgoing(c);
}

// Texts are read and written alike under a decimal-comma locale.
TEST_F(qelTransTest, OutgoingTextsIgnoreTheLocale) {
  // "2,5" reading as 2 shows that the comma is not taken as a decimal point, and float text keeps
  // its point although the locale uses a comma.
  const OutCase cases[] = {
      {"float text", 22, 1007, real(0.5), "0.500000"},
      {"float text with exponent", 22, 1007, real(-2.5e-30), "-2.500000e-30"},
      {"text number", 25, 1004, text("2.5"), "2.5"},
      {"text number to int", 25, 1002, text("2,5"), "2"},
  };
  // The decimal-comma locale holds only while the lambda runs, so the cases must run inside it.
  inDecimalCommaLocale([&] {
    for (const OutCase& c : cases) expectOutgoing(c);
  });
}

TEST_F(qelTransTest, OutgoingRefusals) {
  // length and subindex let a case place an item against the end of the buffer; line is the whole
  // expected log line.
  struct Case {
    const char* name;
    int32_t element;
    int32_t type;
    uint16_t length;
    uint16_t subindex;
    Value value;
    const char* line;  // empty: no line
  };
  const std::string invalid = "qelTrans::toPeriph: D$P$tag - invalid PVSS-to-KIV data transformation method";
  const std::string exceeded =
      "qelTrans::toPeriph: D$P$tag - output buffer exceeded, probably our hw-configured Zavo data type doesn't "
      "match the real data";
  // Converters that do not exist log the invalid-method line: time and 32-bit pattern elements,
  // and types whose itemSize is 0. An item whose offset plus size passes the length logs the
  // exceeded line; an int at sub-index 2 starts at 2 · 4 = 8 of 8 bytes. A value of the wrong
  // kind, or a non-list for a dynamic element, refuses silently.
  const Case cases[] = {
      {"time element", 26, 1002, 8, 0, std::make_shared<TimeVar>(1, 0), invalid.c_str()},
      {"32-bit pattern element", 24, 1002, 8, 0, integer(1), invalid.c_str()},
      {"dynamic time element", 10, 1001, 8, 0, integer(1), invalid.c_str()},
      {"middleware type 1009", 21, 1009, 8, 0, integer(1), invalid.c_str()},
      {"middleware type 1000", 21, 1000, 8, 0, integer(1), invalid.c_str()},
      {"8-byte item into 4 bytes", 21, 1001, 4, 0, integer(1), exceeded.c_str()},
      {"item starting at the end", 21, 1002, 8, 2, integer(1), exceeded.c_str()},
      {"item starting inside and ending beyond", 21, 1001, 12, 1, integer(1), exceeded.c_str()},
      {"holder reference into 2 bytes", 21, 1007, 2, 0, integer(1), exceeded.c_str()},
      {"dynamic holder into 2 bytes", 5, 1003, 2, 0, std::make_shared<DynVar>(INTEGER_VAR), exceeded.c_str()},
      {"holder array beyond 16-bit lengths", 5, 1001, 8, 0, integers(8192), exceeded.c_str()},
      {"value of another kind", 21, 1002, 8, 0, text("1"), ""},
      {"dynamic element without a list", 5, 1002, 8, 0, integer(1), ""},
      {"text into a floating format", 22, 1007, 8, 0, text("e"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sixteen bytes is more than any case's length, so a write past the length would also show in
    // the comparison below.
    std::vector<char> buffer(16, '\0');
    const std::string logged = printed(
        [&] { EXPECT_FALSE(trans(c.element, c.type).toPeriph(buffer.data(), c.length, *c.value, c.subindex)); });
    expectLogged(logged, c.line);
    // A refused conversion must leave every byte untouched, not even a partial item.
    EXPECT_EQ(buffer, std::vector<char>(16, '\0'));
  }
}

TEST_F(qelTransTest, DynamicValuesGoAsHolders) {
  DynVar three(FLOAT_VAR);
  for (double value : {1.5, -2.0, 1e300}) three.append(FloatVar(value));
  std::vector<char> buffer(sizeof(void*), '\0');
  // The buffer is only one pointer wide: a dynamic value is written as a reference to a new
  // holder, not as its items.
  ASSERT_TRUE(trans(6, 1004).toPeriph(buffer.data(), sizeof(void*), three, 0));
  // takeHolder reads that reference back and owns the holder, so it is freed when the unique_ptr
  // is reset or goes out of scope.
  std::unique_ptr<kiv_vars> holder = takeHolder(buffer.data());
  ASSERT_NE(holder, nullptr);
  // The holder records the requested item type, the item count and an unlocked state.
  EXPECT_EQ(holder->type, 1004);
  ASSERT_EQ(holder->size, 3);
  EXPECT_FALSE(holder->lock);
  EXPECT_EQ(holder->pDouble[0], 1.5);
  EXPECT_EQ(holder->pDouble[1], -2.0);
  // 1e300 survives exactly because the holder keeps the items as doubles.
  EXPECT_EQ(holder->pDouble[2], 1e300);

  // Narrower items than a reference, and texts.
  DynVar texts(TEXT_VAR);
  texts.append(TextVar("a"));
  texts.append(TextVar(""));
  // Text items are copied into pStr as C strings; an empty text stays an empty string rather than
  // null.
  ASSERT_TRUE(trans(9, 1007).toPeriph(buffer.data(), sizeof(void*), texts, 0));
  holder = takeHolder(buffer.data());
  ASSERT_EQ(holder->size, 2);
  EXPECT_STREQ(holder->pStr[0], "a");
  EXPECT_STREQ(holder->pStr[1], "");

  // An empty list still makes a holder, with size 0 and the requested type.
  ASSERT_TRUE(trans(4, 1003).toPeriph(buffer.data(), sizeof(void*), DynVar(UINTEGER_VAR), 0));
  holder = takeHolder(buffer.data());
  EXPECT_EQ(holder->type, 1003);
  EXPECT_EQ(holder->size, 0);
}

// The sons of a text array share one holder, grown to the highest sub-index;
// a slot written again frees its old text (LeakSanitizer).
TEST_F(qelTransTest, TextArrayItemsShareOneGrowingHolder) {
  // Each son of a text array writes into the same holder, at its own sub-index.
  const qelTrans& strings = trans(17, 1007);
  std::vector<char> buffer(3 * sizeof(char*), '\0');
  const auto length = static_cast<uint16_t>(buffer.size());
  // Sub-index 2 comes first, so the holder is already three slots long; slot 1 is never written.
  ASSERT_TRUE(strings.toPeriph(buffer.data(), length, TextVar("x"), 2));
  ASSERT_TRUE(strings.toPeriph(buffer.data(), length, TextVar("y"), 0));
  // Writing slot 2 again replaces "x" with "z", and LeakSanitizer fails the run if the old text is
  // not freed.
  ASSERT_TRUE(strings.toPeriph(buffer.data(), length, TextVar("z"), 2));
  const std::unique_ptr<kiv_vars> holder = takeHolder(buffer.data());
  ASSERT_EQ(holder->size, 3);
  EXPECT_EQ(holder->type, 1007);
  EXPECT_STREQ(holder->pStr[0], "y");
  // The unwritten middle slot must read as null, not as an empty text.
  EXPECT_EQ(holder->pStr[1], nullptr);
  EXPECT_STREQ(holder->pStr[2], "z");
}

// One incoming case: bytes hold the raw items as the middleware lays them out, and subindex picks
// the item at subindex · itemSize.
struct InCase {
  const char* name;
  int32_t element;
  int32_t type;
  std::vector<char> bytes;
  uint16_t subindex;
  Value want;
};

TEST_F(qelTransTest, IncomingItems) {
  // The cases hold these pointers, so the array must outlive them; the last entry is null.
  const char* texts[] = {"12.5x", "-1", "1e400", "hello", "Q", nullptr};
  // A longlong time is milliseconds floored to whole seconds. -1 ms is second -1 plus 999 ms, and
  // the lowest int64 gives -9223372036854776 s with -9223372036854775808 + 9223372036854776000 =
  // 192 ms left over.
  const InCase cases[] = {
      {"longlong -1 is 1 ms before the epoch", 26, 1001, bytesOf<int64_t>({-1}), 0,
       std::make_shared<TimeVar>(-1, 999000000)},
      {"longlong milliseconds", 26, 1001, bytesOf<int64_t>({1500}), 0, std::make_shared<TimeVar>(1, 500000000)},
      {"lowest longlong is a time far before the epoch", 26, 1001,
       bytesOf<int64_t>({std::numeric_limits<int64_t>::min()}), 0,
       std::make_shared<TimeVar>(-9223372036854776, 192000000)},
      {"highest longlong", 26, 1001, bytesOf<int64_t>({std::numeric_limits<int64_t>::max()}), 0,
       std::make_shared<TimeVar>(9223372036854775, 807000000)},
      {"longlong low 32 bits", 21, 1001, bytesOf<int64_t>({0x100000005}), 0, integer(5)},
      {"longlong to unsigned", 20, 1001, bytesOf<int64_t>({-1}), 0, unsignedInt(4294967295u)},
      {"longlong to float", 22, 1001, bytesOf<int64_t>({-3}), 0, real(-3.0)},
      {"longlong to char", 19, 1001, bytesOf<int64_t>({0x141}), 0, character('A')},
      {"int item at sub-index 1", 21, 1002, bytesOf<int32_t>({1, -7}), 1, integer(-7)},
      {"int to unsigned", 20, 1002, bytesOf<int32_t>({-1}), 0, unsignedInt(4294967295u)},
      {"int into a float element stays an integer", 22, 1002, bytesOf<int32_t>({4}), 0, integer(4)},
      {"short -1 to unsigned", 20, 1003, bytesOf<int16_t>({-1}), 0, unsignedInt(4294967295u)},
      {"short sign-extends", 21, 1003, bytesOf<int16_t>({-2}), 0, integer(-2)},
      {"double rounds to int", 21, 1004, bytesOf<double>({2.5}), 0, integer(3)},
      {"double NaN to int", 21, 1004, bytesOf<double>({NOT_A_NUMBER}), 0, integer(0)},
      {"double to unsigned", 20, 1004, bytesOf<double>({-2.5}), 0, unsignedInt(4294967293u)},
      {"double zero to bit", 23, 1004, bytesOf<double>({0.0}), 0, bit(false)},
      {"double to bit", 23, 1004, bytesOf<double>({0.1}), 0, bit(true)},
      {"double NaN to bit", 23, 1004, bytesOf<double>({NOT_A_NUMBER}), 0, bit(false)},
      {"double to char", 19, 1004, bytesOf<double>({65.4}), 0, character('A')},
      {"double to float", 22, 1004, bytesOf<double>({0.1}), 0, real(0.1)},
      {"float widens", 22, 1005, bytesOf<float>({0.5f}), 0, real(0.5)},
      {"float to unsigned", 20, 1005, bytesOf<float>({4294967295.0f}), 0, unsignedInt(0)},
      {"float to char", 19, 1005, bytesOf<float>({2.5f}), 0, character('\3')},
      {"float to bit", 23, 1005, bytesOf<float>({-0.0f}), 0, bit(false)},
      {"any byte but 0 is true", 23, 1006, std::vector<char>{'\2'}, 0, bit(true)},
      {"byte to char", 19, 1008, std::vector<char>{'\xff'}, 0, character('\xff')},
      {"byte into an integer element is a char", 21, 1008, std::vector<char>{'A'}, 0, character('A')},
      {"text number rounded", 21, 1007, bytesOf<const char*>({texts[0]}), 0, integer(13)},
      {"text to unsigned", 20, 1007, bytesOf<const char*>({texts[1]}), 0, unsignedInt(4294967295u)},
      {"text beyond double", 22, 1007, bytesOf<const char*>({texts[2]}), 0, real(INF)},
      {"text copy", 25, 1007, bytesOf<const char*>({texts[3]}), 0, text("hello")},
      {"text first character", 19, 1007, bytesOf<const char*>({texts[4]}), 0, character('Q')},
      {"no text reads as empty", 25, 1007, bytesOf<const char*>({texts[5]}), 0, text("")},
      {"text into a bit element is an integer", 23, 1007, bytesOf<const char*>({texts[1]}), 0, integer(-1)},
  };
  // Narrowing keeps low bits: 0x100000005 becomes 5 and 0x141 becomes 'A'. Doubles round half away
  // from zero, so -2.5 becomes -3, which is 4294967293 as unsigned. 4294967295.0f is 2^32 as a
  // float and gives 0. Some results follow the item type rather than the element: an int into a
  // float element stays an integer.
  for (const InCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Variable> got;
    const std::string logged = printed([&] {
      // The length passed is the size of the case's bytes; toVar returns a new variable, or null,
      // and got owns it.
      got.reset(trans(c.element, c.type).toVar(c.bytes.data(), static_cast<uint16_t>(c.bytes.size()), c.subindex));
    });
    EXPECT_EQ(logged, "");
    ASSERT_NE(got, nullptr);
    // On a mismatch, both values are printed through formatValue.
    EXPECT_TRUE(got->isEqual(*c.want)) << got->formatValue() << " " << c.want->formatValue();
  }
}

TEST_F(qelTransTest, IncomingWithoutBytesOrBeyondThem) {
  struct Case {
    const char* name;
    int32_t element;
    int32_t type;
    uint16_t length;
    uint16_t subindex;
    Value want;        // null: no value
    const char* line;  // empty: no line
  };
  const std::string invalid = "qelTrans::toVar: D$P$tag - invalid KIV-to-PVSS data transformation method";
  const std::string exceeded = "qelTrans::toVar: D$P$tag - PVSS input buffer exceeded";
  const std::string dummy =
      "qelTrans::toVar: D$P$tag - PVSS input buffer has zero length, dummy PVSS Variable assigned";
  DynVar oneItem(NOTYPE_VAR);
  oneItem.append(FloatVar(2.5));
  // With zero length, a fixed item gives a default of the item type's kind plus the dummy line, so
  // element 22 with type 1002 gives integer 0. Text and dynamic elements give an empty value
  // silently. Missing converters log the invalid line even without bytes. An int at sub-index 1 in
  // 4 bytes starts at 4, the end, and logs exceeded.
  const Case cases[] = {
      {"zero integer", 21, 1002, 0, 0, integer(0), dummy.c_str()},
      {"zero time", 26, 1001, 0, 0, std::make_shared<TimeVar>(), dummy.c_str()},
      {"zero float of the converter's type", 22, 1002, 0, 0, integer(0), dummy.c_str()},
      {"empty text without a line", 25, 1007, 0, 0, text(""), ""},
      {"empty dynamic value", 5, 1002, 0, 0, std::make_shared<DynVar>(NOTYPE_VAR), ""},
      {"empty dynamic value of a type without converter", 8, 1002, 0, 0, std::make_shared<DynVar>(NOTYPE_VAR), ""},
      {"dynamic value of one item", 6, 1004, 8, 0, std::make_shared<DynVar>(oneItem), ""},
      {"no converter", 26, 1002, 4, 0, nullptr, invalid.c_str()},
      {"no converter without bytes", 24, 1002, 0, 0, nullptr, invalid.c_str()},
      {"middleware type 1009", 21, 1009, 4, 0, nullptr, invalid.c_str()},
      {"item starting at the end", 21, 1002, 4, 1, nullptr, exceeded.c_str()},
      {"item ending beyond", 21, 1002, 6, 1, nullptr, exceeded.c_str()},
      {"8-byte item in 4 bytes", 21, 1001, 4, 0, nullptr, exceeded.c_str()},
  };
  // Every case reads the same 8 bytes of the double 2.5 and only length and subindex change, so
  // the one-item dynamic case reads one double.
  const std::vector<char> bytes = bytesOf<double>({2.5});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Variable> got;
    const std::string logged = printed(
        [&] { got.reset(trans(c.element, c.type).toVar(bytes.data(), c.length, c.subindex)); });
    expectLogged(logged, c.line);
    // A null want means toVar must return null; there is then nothing to compare.
    if (!c.want) {
      EXPECT_EQ(got, nullptr);
      continue;
    }
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(got->isEqual(*c.want)) << got->formatValue() << " " << c.want->formatValue();
  }
}

TEST_F(qelTransTest, IncomingTextsIgnoreTheLocale) {
  const char* number = "2.5";
  const std::vector<char> bytes = bytesOf<const char*>({number});
  std::unique_ptr<Variable> got;
  // The text "2.5" must read as 2.5 even though the active locale expects a decimal comma.
  inDecimalCommaLocale(
      [&] { got.reset(trans(22, 1007).toVar(bytes.data(), static_cast<uint16_t>(bytes.size()), 0)); });
  ASSERT_NE(got, nullptr);
  EXPECT_TRUE(got->isEqual(FloatVar(2.5)));
}

TEST_F(qelTransTest, ItemSizeAndClone) {
  const struct {
    int32_t type;
    int size;
  } cases[] = {{1000, 0}, {1001, 8}, {1002, 4}, {1003, 2}, {1004, 8}, {1005, 4},
               {1006, 1}, {1007, int{sizeof(char*)}}, {1008, 1}, {1009, 0}};
  for (const auto& c : cases) EXPECT_EQ(trans(21, c.type).itemSize(), c.size) << c.type;
  // clone must give a new qelTrans, owned by copy, that keeps the source's m_hwMap.
  const std::unique_ptr<Transformation> copy(trans(21, 1002).clone());
  ASSERT_NE(dynamic_cast<qelTrans*>(copy.get()), nullptr);
  EXPECT_EQ(static_cast<qelTrans*>(copy.get())->m_hwMap, trans(21, 1002).m_hwMap);
}

}  // namespace
