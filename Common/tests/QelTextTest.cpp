/*
 * Checks the text side of qel on kiv_vars holders: kivTransf maps type names to type codes, dump
 * renders a holder, init parses text tokens into one, and isHexi and isNumber classify tokens.
 * holderOf and stringsOf build filled holders. dumpOf and initOf from QelTexts.h turn results into
 * strings, and the cases expect initOf to give "qelDataEx" when parsing throws that exception.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Qel2Dpe.h"
#include "QelTexts.h"

namespace {

using Holder = std::shared_ptr<kiv_vars>;

template <class T>
Holder holderOf(int type, const std::vector<T>& values) {
  // Shared pointers let Case structs hold the same holder as a copy.
  auto v = std::make_shared<kiv_vars>();
  v->alloc(type, static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) static_cast<T*>(v->pVoid)[i] = values[i];
  return v;
}

Holder stringsOf(const std::vector<const char*>& values) {
  auto v = std::make_shared<kiv_vars>();
  v->alloc(1007, static_cast<int>(values.size()));
  // Each element is the holder's own strdup copy of the given text.
  for (size_t i = 0; i < values.size(); ++i) v->pStr[i] = common::strdup(values[i]);
  return v;
}

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

TEST(Qel, TypeNames) {
  struct Case {
    const char* name;
    int type;
  };
  // Names must match exactly, case and spacing included; "int" and "bool" are not type names.
  const Case cases[] = {
      {"longlong", 1001}, {"long", 1002},   {"short", 1003}, {"double", 1004}, {"float", 1005},
      {"boolean", 1006},  {"string", 1007}, {"byte", 1008},  {"int", -1},      {"bool", -1},
      {"Long", -1},       {"long ", -1},    {"", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(qel::kivTransf(c.name), c.type);
  }
}

TEST(Qel, DumpWritesEveryTypeInItsFormat) {
  auto bools = holderOf<bool>(1006, {false, false});
  // The second boolean gets raw byte 5, which dumps as TRUE.
  reinterpret_cast<unsigned char*>(bools->pBool)[1] = 5;
  struct Case {
    Holder holder;
    const char* text;
  };
  // Floats print their stored value, so 0.1f reads 0.100000001490, and -0.1 shows its binary value
  // in 20 decimals. 4.9e-324 rounds to all zeros. Bytes print as 0x plus two hex digits, so -1
  // gives 0xff, and a null string prints empty.
  const Case cases[] = {
      {holderOf<longlong>(1001,
                          {std::numeric_limits<longlong>::min(), 0, std::numeric_limits<longlong>::max()}),
       "-9223372036854775808, 0, 9223372036854775807"},
      {holderOf<int32_t>(1002, {1, -2, 3}), "1, -2, 3"},
      {holderOf<int16_t>(1003, {-1}), "-1"},
      {holderOf<int16_t>(1003, {32767, -32768}), "32767, -32768"},
      {holderOf<double>(1004, {0.5, -0.1}), "0.50000000000000000000, -0.10000000000000000555"},
      {holderOf<double>(1004, {1e21}), "1000000000000000000000.00000000000000000000"},
      {holderOf<double>(1004, {NaN, -INF}), "nan, -inf"},
      {holderOf<double>(1004, {4.9e-324}), "0.00000000000000000000"},
      {holderOf<float>(1005, {0.1f, -2.5f}), "0.100000001490, -2.500000000000"},
      {bools, "FALSE, TRUE"},
      {stringsOf({"a", nullptr, "c"}), "a, , c"},
      {holderOf<signed char>(1008, {0x41, -1, 0}), "0x41, 0xff, 0x00"},
      {holderOf<int32_t>(1002, {}), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(dumpOf(*c.holder), c.text);
  }
}

TEST(Qel, DumpAppendsAndNeverCuts) {
  auto v = holderOf<double>(1004, {std::numeric_limits<double>::max()});
  CharString out("x=");
  qel::dump(out, v.get());
  // DBL_MAX has 309 integer digits, so the text is 2 for "x=" plus 309 plus 1 point plus 20
  // decimals, 332 characters: dump appends after the existing text and does not cut it short.
  EXPECT_EQ(out.len(), 2u + 309u + 1u + 20u);
  EXPECT_EQ(std::string(out.c_str()).substr(0, 8), "x=179769");
}

TEST(Qel, DumpOfATypeWithoutTextThrows) {
  // These codes lie outside 1001 to 1008, which all have a text form.
  for (int type : {999, 1000, 1009}) {
    kiv_vars v;
    v.type = type;
    CharString out;
    EXPECT_THROW(qel::dump(out, &v), qelFuncEx) << type;
  }
}

TEST(Qel, InitParsesTokensByType) {
  struct Case {
    int type;
    std::vector<const char*> tokens;
    const char* text;
  };
  // longlong clamps ("9999..." gives the maximum), stops at trailing text (" 42abc" gives 42) and
  // reads no hex. long accepts only a lowercase "0x" prefix: "0xFFFFFFFF" wraps to -1, and
  // decimals beyond 32 bits clamp. short wraps, so 70000 - 65536 = 4464. A double stops at a comma
  // ("1,5" gives 1). Booleans take any non-zero number. Bytes read "\\" plus a decimal or hex
  // number, or a character: "\\300" wraps to 300 - 256 = 44 = 0x2c, and a lone backslash is
  // itself, 0x5c.
  const Case cases[] = {
      {1001,
       {"-9223372036854775808", " 42abc", "99999999999999999999"},
       "-9223372036854775808, 42, 9223372036854775807"},
      {1001, {"0x10"}, "0"},
      {1001, {"-"}, "qelDataEx"},
      {1002, {"0x1F", "31"}, "31, 31"},
      {1002, {"0X1F", "0x"}, "0, 0"},
      {1002, {"0xFFFFFFFF", "-2147483648"}, "-1, -2147483648"},
      {1002, {"4294967296", "-4294967296", "0x1FFFFFFFF"}, "2147483647, -2147483648, -1"},
      {1002, {"x"}, "qelDataEx"},
      {1002, {"1", ""}, "qelDataEx"},
      {1003, {"0x1F", "70000", "-1", "0xFFFF"}, "31, 4464, -1, -1"},
      {1004,
       {"0.5", " -1e3", "1e400", "nan", "0x1p-3"},
       "0.50000000000000000000, -1000.00000000000000000000, inf, nan, 0.12500000000000000000"},
      {1004, {"1,5"}, "1.00000000000000000000"},
      {1004, {".x"}, "qelDataEx"},
      {1005, {"0.1", "1e40"}, "0.100000001490, inf"},
      {1006, {"2", "0", "-1"}, "TRUE, FALSE, TRUE"},
      {1006, {"yes"}, "qelDataEx"},
      {1007, {"a", ""}, "a, "},
      {1008,
       {"\\65", "\\0x41", "A", "\\", "\\zz", "", "\\300", "\\-1"},
       "0x41, 0x41, 0x41, 0x5c, 0x00, 0x00, 0x2c, 0xff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(initOf(c.type, c.tokens), c.text);
  }
}

TEST(Qel, InitCountsEveryTokenFromTheFirstOneOn) {
  // The third argument is the first token to parse, so "skipped" is passed over; a first index
  // beyond the tokens or below zero throws.
  EXPECT_EQ(initOf(1002, {"skipped", "1", "2"}, 1), "1, 2");
  EXPECT_EQ(initOf(1002, {"1"}, 1), "qelDataEx");
  EXPECT_EQ(initOf(1002, {"1"}, -1), "qelDataEx");

  pvector<char*> none;
  kiv_vars v;
  v.type = 1002;
  // With no tokens, init returns 0 and leaves the holder unallocated.
  EXPECT_EQ(qel::init(&v, none, 1), 0);
  EXPECT_EQ(v.pVoid, nullptr);

  v.type = 1000;
  pvector<char*> one;
  one.add(common::strdup("1"));
  // Type code 1000 has no parser and gets qelFuncEx.
  EXPECT_THROW(qel::init(&v, one, 0), qelFuncEx);
}

// The caller owns the size: a filled holder parsed anew keeps it.
TEST(Qel, InitLeavesTheSizeToTheCaller) {
  auto v = holderOf<int32_t>(1002, {5, 6});
  pvector<char*> tokens;
  tokens.add(common::strdup("7"));
  tokens.add(common::strdup("8"));
  // The return value is the number of tokens parsed.
  EXPECT_EQ(qel::init(v.get(), tokens, 0), 2);
  EXPECT_EQ(v->size, 2);
  EXPECT_EQ(dumpOf(*v), "7, 8");
}

// The context filter's order: the size for the new values first, then init.
// The old strings cannot be freed over that size, so the holder must come empty.
TEST(Qel, InitRefusesAStringHolderThatHoldsAnArray) {
  struct Case {
    const char* name;
    int first;
  };
  const Case cases[] = {{"parsed", 1}, {"first beyond the tokens", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto v = stringsOf({"a", "b"});
    char** const held = v->pStr;
    pvector<char*> tokens;
    for (const char* text : {"x", "y", "z", "w"}) tokens.add(common::strdup(text));
    // The holder now claims 3 strings over a buffer of 2.
    v->size = tokens.len() - 1;
    EXPECT_THROW(qel::init(v.get(), tokens, c.first), qelDataEx);
    // The refusal leaves the buffer and the claimed size untouched.
    EXPECT_EQ(v->pStr, held);
    EXPECT_EQ(v->size, 3);
    // Restores the real count so that dump reads only the two held strings.
    v->size = 2;
    EXPECT_EQ(dumpOf(*v), "a, b");
  }
}

TEST(Qel, InitOfOneTextSetsOneElement) {
  auto v = holderOf<int32_t>(1002, {5, 6});
  // Only element 1 changes, and one element is reported.
  EXPECT_EQ(qel::init(v.get(), "12", 1), 1);
  EXPECT_EQ(dumpOf(*v), "5, 12");
  EXPECT_EQ(qel::init(v.get(), "13", 2), 1);
  // Indexes outside the holder still return 1 but change nothing.
  EXPECT_EQ(qel::init(v.get(), "13", -1), 1);
  EXPECT_EQ(dumpOf(*v), "5, 12");
  // A token that fails to parse throws and leaves the earlier values in place.
  EXPECT_THROW(qel::init(v.get(), "x", 0), qelDataEx);
  EXPECT_EQ(dumpOf(*v), "5, 12");

  auto strings = stringsOf({"a", "b"});
  // A null text stores a null string at position 0.
  qel::init(strings.get(), nullptr, 0);
  qel::init(strings.get(), "c", 1);
  EXPECT_EQ(strings->pStr[0], nullptr);
  EXPECT_STREQ(strings->pStr[1], "c");

  kiv_vars untyped;
  EXPECT_THROW(qel::init(&untyped, "1", 0), qelFuncEx);
}

TEST(Qel, TextTests) {
  struct Case {
    const char* text;
    bool hexi;
    bool number;
  };
  // isHexi needs a lowercase "0x" and at least one more character; isNumber holds for a backslash
  // followed by a digit, not for "0x1".
  const Case cases[] = {
      {"0x1", true, false}, {"0x", false, false}, {"0X1", false, false}, {"1x1", false, false},
      {"\\1", false, true}, {"\\", false, false}, {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(qel::isHexi(c.text), c.hexi);
    EXPECT_EQ(qel::isNumber(c.text), c.number);
  }
  EXPECT_FALSE(qel::isHexi(nullptr));
  EXPECT_FALSE(qel::isNumber(nullptr));
}

}  // namespace
