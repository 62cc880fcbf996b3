/*
 * Exercises two converter tables between dpe_vars holders and kivData entries. set_qeldpe[row -
 * 1][column - 1001] writes a holder of type row into an entry under a given tag. get_qeldpe fills
 * a holder from an entry and returns whether it succeeded. fillDpe and insertEntry build the
 * inputs from long double lists, so one literal feeds every element type, and ValueText renders
 * the results for comparison. The cases pin down which cells exist, how each one rounds, wraps or
 * saturates, and that refused conversions leave the holder empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Qel2Dpe.h"
#include "ValueText.h"

namespace {

using E = kivDataEntry;

const long double NaN = std::numeric_limits<double>::quiet_NaN();
const long double INF = std::numeric_limits<double>::infinity();
// The smallest positive subnormal double; as a float it becomes 0.
const long double SUBNORMAL = 4.9e-324L;
const long double INT64_LOW = std::numeric_limits<longlong>::min();
const long double INT64_HIGH = std::numeric_limits<longlong>::max();

// A datapoint holder of the type with the values, each converted to the
// type's element.
void fillDpe(dpe_vars& v, int type, const std::vector<long double>& values) {
  // alloc is given the type and count; the switch then writes through the element pointer that
  // matches the type, each pair of rows sharing one.
  v.alloc(type, static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    const long double x = values[i];
    switch (type) {
      case 1:
      case 2:
        // Any nonzero value, NaN included, becomes true.
        v.pBit[i] = x != 0;
        break;
      case 3:
      case 4:
        v.pInt[i] = static_cast<int32_t>(x);
        break;
      case 5:
      case 6:
        v.pUInt[i] = static_cast<uint32_t>(x);
        break;
      case 7:
      case 8:
        v.pFloat[i] = static_cast<double>(x);
        break;
      case 11:
      case 12:
        v.pTimeLLong[i] = static_cast<longlong>(x);
        break;
      case 13:
        v.pTimeDouble[i] = static_cast<double>(x);
        break;
      case 14:
      case 15:
        v.pChar[i] = static_cast<char>(static_cast<int>(x));
        break;
      default:
        FAIL() << "no numbers for type " << type;
    }
  }
}

// An entry of the value type with the values, each converted to its element.
void insertEntry(kivData& data, E::ValueType type, const std::vector<long double>& values) {
  std::vector<bool> bits;
  // The argument serves only for its type: the lambda returns every value cast to it, and the
  // array cases pass a zero of the element type.
  const auto cast = [&values](auto element) {
    std::vector<decltype(element)> out;
    for (long double x : values) out.push_back(static_cast<decltype(element)>(x));
    return out;
  };
  switch (type) {
    case E::TYPE_BOOLEAN:
      // Scalar types use only the first value; at() throws std::out_of_range on an empty list.
      data.insert("e", values.at(0) != 0);
      break;
    case E::TYPE_BYTE:
      data.insert("e", static_cast<signed char>(values.at(0)));
      break;
    case E::TYPE_SHORT:
      data.insert("e", static_cast<int16_t>(values.at(0)));
      break;
    case E::TYPE_INT:
      data.insert("e", static_cast<int32_t>(values.at(0)));
      break;
    case E::TYPE_LONG:
      data.insert("e", static_cast<longlong>(values.at(0)));
      break;
    case E::TYPE_FLOAT:
      data.insert("e", static_cast<float>(values.at(0)));
      break;
    case E::TYPE_DOUBLE:
      data.insert("e", static_cast<double>(values.at(0)));
      break;
    case E::TYPE_BYTE_ARRAY: {
      auto v = cast((signed char)0);
      data.insert("e", v.data(), v.size());
      break;
    }
    case E::TYPE_SHORT_ARRAY: {
      auto v = cast(int16_t{});
      data.insert("e", v.data(), v.size());
      break;
    }
    case E::TYPE_INT_ARRAY: {
      auto v = cast(int32_t{});
      data.insert("e", v.data(), v.size());
      break;
    }
    case E::TYPE_LONG_ARRAY: {
      auto v = cast(longlong{});
      data.insert("e", v.data(), v.size());
      break;
    }
    case E::TYPE_FLOAT_ARRAY: {
      auto v = cast(float{});
      data.insert("e", v.data(), v.size());
      break;
    }
    case E::TYPE_DOUBLE_ARRAY: {
      auto v = cast(double{});
      data.insert("e", v.data(), v.size());
      break;
    }
    case E::TYPE_BOOLEAN_ARRAY: {
      // A plain bool array, because std::vector<bool> packs its bits and offers no data() pointer
      // to pass here.
      std::unique_ptr<bool[]> v(new bool[values.size()]);
      for (size_t i = 0; i < values.size(); ++i) v[i] = values[i] != 0;
      data.insert("e", v.get(), values.size());
      break;
    }
    default:
      FAIL() << "no numbers for value type " << type;
  }
}

// The (datapoint type, middleware type) pairs with a converter.
std::set<std::pair<int, int>> supportedCells() {
  // Every row from 1 to 8 has all five columns 1001 to 1005; the other cells are single additions.
  std::set<std::pair<int, int>> cells;
  for (int row = 1; row <= 8; ++row) {
    for (int column = 1001; column <= 1005; ++column) cells.insert({row, column});
  }
  cells.insert({1, 1006});
  cells.insert({2, 1006});
  cells.insert({11, 1001});
  cells.insert({12, 1001});
  cells.insert({13, 1004});
  cells.insert({14, 1008});
  cells.insert({15, 1008});
  cells.insert({16, 1007});
  cells.insert({17, 1007});
  return cells;
}

TEST(Qel2Dpe, TablesFillExactlyTheSupportedCells) {
  const auto supported = supportedCells();
  // Walks the whole 17 by 8 grid, so a converter in an unsupported cell fails the test just as a
  // missing one does.
  for (int row = 1; row <= 17; ++row) {
    for (int column = 1001; column <= 1008; ++column) {
      SCOPED_TRACE(std::to_string(row) + "/" + std::to_string(column));
      const bool expected = supported.count({row, column}) > 0;
      EXPECT_EQ(set_qeldpe[row - 1][column - 1001] != nullptr, expected);
      EXPECT_EQ(get_qeldpe[row - 1][column - 1001] != nullptr, expected);
    }
  }
  // A type and its dynamic list convert alike.
  for (int row = 1; row <= 8; row += 2) {
    // row - 1 and row index the table rows 0/1, 2/3, 4/5 and 6/7, so each pair must hold identical
    // function pointers in all eight columns.
    for (int column = 0; column < 8; ++column) {
      EXPECT_EQ(set_qeldpe[row - 1][column], set_qeldpe[row][column]);
      EXPECT_EQ(get_qeldpe[row - 1][column], get_qeldpe[row][column]);
    }
  }
}

TEST(Qel2DpeSet, ConvertsEverySupportedCell) {
  struct Case {
    int row;
    int column;
    std::vector<long double> values;
    E::ValueType type;
    const char* text;
  };
  // Integers that do not fit wrap: for shorts 70000 - 65536 = 4464, 65537 gives 1, and 32768 gives
  // -32768. Floats keep 24 significant bits, so 16777217 becomes 16777216 and 4294967295 becomes
  // 4294967296. Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. 0.49999999999999994
  // gives 1, because adding 0.5 in double precision rounds the sum to 1.0. NaN, the infinities and
  // values outside the int range give -2147483648; a short keeps only the low 16 bits of that,
  // hence 0 for 3e9 and NaN.
  const Case cases[] = {
      {1, 1001, {1}, E::TYPE_LONG, "1"},
      {2, 1001, {0, 1}, E::TYPE_LONG_ARRAY, "0, 1"},
      {1, 1002, {1}, E::TYPE_INT, "1"},
      {1, 1003, {0}, E::TYPE_SHORT, "0"},
      {1, 1004, {1}, E::TYPE_DOUBLE, "1"},
      {1, 1005, {1}, E::TYPE_FLOAT, "1"},
      {2, 1006, {1, 0, 1}, E::TYPE_BOOLEAN_ARRAY, "1, 0, 1"},
      {1, 1006, {1}, E::TYPE_BOOLEAN, "1"},

      {3, 1001, {-1}, E::TYPE_LONG, "-1"},
      {4, 1001, {-2147483648.0L, 2147483647}, E::TYPE_LONG_ARRAY, "-2147483648, 2147483647"},
      {3, 1002, {-7}, E::TYPE_INT, "-7"},
      {4, 1002, {}, E::TYPE_INT_ARRAY, ""},
      {3, 1003, {70000}, E::TYPE_SHORT, "4464"},
      {4, 1003, {-1, 32768}, E::TYPE_SHORT_ARRAY, "-1, -32768"},
      {3, 1004, {-2147483648.0L}, E::TYPE_DOUBLE, "-2147483648"},
      {3, 1005, {16777217}, E::TYPE_FLOAT, "16777216"},

      {5, 1001, {4294967295.0L}, E::TYPE_LONG, "4294967295"},
      {5, 1002, {4294967295.0L}, E::TYPE_INT, "-1"},
      {6, 1002, {2147483648.0L, 1}, E::TYPE_INT_ARRAY, "-2147483648, 1"},
      {5, 1003, {65537}, E::TYPE_SHORT, "1"},
      {5, 1004, {4294967295.0L}, E::TYPE_DOUBLE, "4294967295"},
      {5, 1005, {4294967295.0L}, E::TYPE_FLOAT, "4294967296"},

      {7, 1002, {2.5}, E::TYPE_INT, "3"},
      {7, 1002, {-2.5}, E::TYPE_INT, "-3"},
      {7, 1002, {2.4999}, E::TYPE_INT, "2"},
      {7, 1002, {0.0}, E::TYPE_INT, "0"},
      {8, 1002, {SUBNORMAL, -SUBNORMAL, 0.49999999999999994L}, E::TYPE_INT_ARRAY, "0, 0, 1"},
      {8, 1002, {NaN, INF, -INF}, E::TYPE_INT_ARRAY, "-2147483648, -2147483648, -2147483648"},
      {8,
       1002,
       {2147483647.4L, 2147483647.5L, -2147483648.4L, -2147483648.5L, 3e9L},
       E::TYPE_INT_ARRAY,
       "2147483647, -2147483648, -2147483648, -2147483648, -2147483648"},
      {7, 1001, {-2.5}, E::TYPE_LONG, "-3"},
      {8,
       1001,
       {9.2e18L, 1e19L, -0x1p63L, NaN, INF},
       E::TYPE_LONG_ARRAY,
       "9200000000000000000, -9223372036854775808, -9223372036854775808, -9223372036854775808, "
       "-9223372036854775808"},
      {7, 1003, {70000.0}, E::TYPE_SHORT, "4464"},
      {8, 1003, {-1.6L, 3e9L, NaN}, E::TYPE_SHORT_ARRAY, "-2, 0, 0"},
      {7, 1004, {0.1L}, E::TYPE_DOUBLE, "0.10000000000000001"},
      {8, 1004, {NaN, -INF, SUBNORMAL}, E::TYPE_DOUBLE_ARRAY, "nan, -inf, 4.9406564584124654e-324"},
      {7, 1005, {0.1L}, E::TYPE_FLOAT, "0.10000000149011612"},
      {8, 1005, {1e300L, -1e300L, SUBNORMAL, NaN}, E::TYPE_FLOAT_ARRAY, "inf, -inf, 0, nan"},
      // The largest float plus half its last step rounds up to infinity; less rounds down.
      {8,
       1005,
       {0x1.ffffffp+127L, 0x1.fffffefffffffp+127L},
       E::TYPE_FLOAT_ARRAY,
       "inf, 3.4028234663852886e+38"},

      {11, 1001, {1625140800123.0L}, E::TYPE_LONG, "1625140800123"},
      {12, 1001, {1}, E::TYPE_LONG, "1000000"},
      {12, 1001, {-1}, E::TYPE_LONG, "-1000000"},
      {12, 1001, {INT64_HIGH}, E::TYPE_LONG, "-1000000"},
      {12, 1001, {INT64_LOW}, E::TYPE_LONG, "0"},
      {13, 1004, {1.5e12L}, E::TYPE_DOUBLE, "1500000000000"},
      {14, 1008, {65}, E::TYPE_BYTE, "65"},
      {15, 1008, {65, 255}, E::TYPE_BYTE_ARRAY, "65, -1"},
  };
  // Row 12 multiplies by 1000000: 1 gives 1000000. The expected values at the 64-bit extremes
  // equal the products taken modulo 2^64, so INT64_HIGH gives -1000000 and INT64_LOW gives 0. Byte
  // 255 comes out as -1.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.column) + " " + c.text);
    dpe_vars v;
    fillDpe(v, c.row, c.values);
    kivData data;
    set_qeldpe[c.row - 1][c.column - 1001]("t", &data, &v);
    ASSERT_NE(data.get("t"), nullptr);
    EXPECT_EQ(data.get("t")->getValueType(), c.type);
    EXPECT_EQ(ValueText::of(*data.get("t")), c.text);
  }
}

// A bit byte other than 0 and 1 (a holder filled from outside) is a true bit,
// never an invalid boolean in the middleware data.
TEST(Qel2DpeSet, AnyNonZeroBitByteInsertsTrue) {
  for (int count : {1, 3}) {
    dpe_vars v;
    v.alloc(2, count);
    // Bytes 2, 3 and 4 are written through unsigned char, since a bool lvalue cannot hold them;
    // both a one-element and a three-element holder are checked.
    for (int i = 0; i < count; ++i)
      reinterpret_cast<unsigned char*>(v.pBit)[i] = static_cast<unsigned char>(i + 2);
    kivData data;
    set_qeldpe[2 - 1][1006 - 1001]("t", &data, &v);
    EXPECT_EQ(ValueText::of(*data.get("t")), count == 1 ? "1" : "1, 1, 1");
  }
}

TEST(Qel2DpeSet, TextsAreCopiedAndNullTextsInsertedEmpty) {
  // Rows 16 and 17 both yield a TYPE_STRING for one text and a TYPE_STRING_ARRAY for three, so
  // here the entry type follows the count.
  for (int row : {16, 17}) {
    dpe_vars one;
    one.alloc(row, 1);
    one.pText[0] = common::strdup("abc");
    dpe_vars three;
    three.alloc(row, 3);
    // pText[1] is never assigned; the expected "a, , c" shows it entering as an empty text.
    three.pText[0] = common::strdup("a");
    three.pText[2] = common::strdup("c");
    kivData data;
    set_qeldpe[row - 1][1007 - 1001]("one", &data, &one);
    set_qeldpe[row - 1][1007 - 1001]("three", &data, &three);
    // Releasing the holders before the entries are read shows that the entries keep their own
    // copies.
    one.release();
    three.release();
    EXPECT_EQ(data.get("one")->getValueType(), E::TYPE_STRING);
    EXPECT_EQ(ValueText::of(*data.get("one")), "abc");
    EXPECT_EQ(data.get("three")->getValueType(), E::TYPE_STRING_ARRAY);
    EXPECT_EQ(ValueText::of(*data.get("three")), "a, , c");
  }
}

TEST(Qel2DpeGet, ConvertsEverySupportedCell) {
  struct Case {
    int row;
    int column;
    E::ValueType type;
    std::vector<long double> values;
    const char* text;
  };
  // A bit holder takes any nonzero source as true: 4294967296, whose low 32 bits are all zero,
  // still gives 1, and NaN gives 0. An int holder keeps a long's low 32 bits, so 4294967297 gives
  // 1 and 2147483648 gives -2147483648. Doubles and floats round halves away from zero, and NaN or
  // out-of-range values give -2147483648. The unsigned results fit rounding to a 64-bit integer,
  // using its minimum for NaN or overflow, and then keeping the low 32 bits: -1.0 gives
  // 4294967295, while 4294967296 and 1e19 give 0.
  const Case cases[] = {
      {1, 1001, E::TYPE_LONG, {4294967296.0L}, "1"},
      {2, 1001, E::TYPE_LONG_ARRAY, {0, -1}, "0, 1"},
      {1, 1002, E::TYPE_INT, {-5}, "1"},
      {1, 1003, E::TYPE_SHORT, {0}, "0"},
      {2, 1004, E::TYPE_DOUBLE_ARRAY, {0.3L, NaN, 0, -INF, SUBNORMAL}, "1, 0, 0, 1, 1"},
      {2, 1005, E::TYPE_FLOAT_ARRAY, {NaN, 0.5}, "0, 1"},
      {1, 1006, E::TYPE_BOOLEAN, {1}, "1"},
      {2, 1006, E::TYPE_BOOLEAN_ARRAY, {1, 0}, "1, 0"},

      {3, 1001, E::TYPE_LONG, {4294967297.0L}, "1"},
      {4, 1001, E::TYPE_LONG_ARRAY, {-1, 2147483648.0L}, "-1, -2147483648"},
      {3, 1002, E::TYPE_INT, {-2147483648.0L}, "-2147483648"},
      {3, 1003, E::TYPE_SHORT, {-1}, "-1"},
      {3, 1004, E::TYPE_DOUBLE, {2.5}, "3"},
      {4, 1004, E::TYPE_DOUBLE_ARRAY, {-2.5L, NaN, 1e10L, SUBNORMAL}, "-3, -2147483648, -2147483648, 0"},
      {3, 1005, E::TYPE_FLOAT, {-0.5}, "-1"},
      {4, 1005, E::TYPE_FLOAT_ARRAY, {2.5, INF}, "3, -2147483648"},

      {5, 1001, E::TYPE_LONG, {4294967297.0L}, "1"},
      {5, 1002, E::TYPE_INT, {-1}, "4294967295"},
      {5, 1003, E::TYPE_SHORT, {-1}, "4294967295"},
      {5, 1004, E::TYPE_DOUBLE, {-1.0}, "4294967295"},
      {6, 1004, E::TYPE_DOUBLE_ARRAY, {4294967295.4L, 4294967296.0L, 1e19L, NaN}, "4294967295, 0, 0, 0"},
      {5, 1005, E::TYPE_FLOAT, {3.5}, "4"},

      {7, 1001, E::TYPE_LONG, {9007199254740993.0L}, "9007199254740992"},
      {7, 1002, E::TYPE_INT, {-2147483648.0L}, "-2147483648"},
      {8, 1003, E::TYPE_SHORT_ARRAY, {-1, 32767}, "-1, 32767"},
      {8, 1004, E::TYPE_DOUBLE_ARRAY, {0.1L, NaN, -INF}, "0.10000000000000001, nan, -inf"},
      {7, 1005, E::TYPE_FLOAT, {0.1L}, "0.10000000149011612"},

      {11, 1001, E::TYPE_LONG, {1625140800123.0L}, "1625140800123"},
      {12, 1001, E::TYPE_LONG, {1999999}, "1"},
      {12, 1001, E::TYPE_LONG, {-1999999}, "-1"},
      {13, 1004, E::TYPE_DOUBLE, {1.5e12L}, "1500000000000"},
      {14, 1008, E::TYPE_BYTE, {65}, "65"},
      {15, 1008, E::TYPE_BYTE_ARRAY, {-1, 65}, "255, 65"},
  };
  // Row 7 holds doubles, and 9007199254740993 (2^53 + 1) has no double of its own, so it arrives
  // as 2^53. Row 12 divides by 1000000 and drops the remainder toward zero, so ±1999999 gives ±1.
  // Byte -1 reads back as 255.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.column) + " " + c.text);
    kivData data;
    insertEntry(data, c.type, c.values);
    dpe_vars v;
    v.type = c.row;
    // v.type is set by hand because the converter checks the holder's element type, as the refusal
    // test below shows, and must leave it unchanged; size then equals the source's element count.
    ASSERT_TRUE(get_qeldpe[c.row - 1][c.column - 1001](&v, data.get("e")));
    EXPECT_EQ(v.type, c.row);
    EXPECT_EQ(v.size, static_cast<int32_t>(c.values.size()));
    EXPECT_EQ(ValueText::of(v), c.text);
  }
}

// A value type the cell does not accept, even a close one such as a short for an int holder or an
// array for rows 11 to 13, returns false with no storage attached and size 0.
TEST(Qel2DpeGet, OtherValueTypesAreRefusedAndLeaveTheHolder) {
  struct Case {
    int row;
    int column;
    E::ValueType type;
  };
  const Case cases[] = {
      {3, 1002, E::TYPE_LONG},          {3, 1002, E::TYPE_SHORT},       {7, 1004, E::TYPE_FLOAT},
      {1, 1006, E::TYPE_INT},           {11, 1001, E::TYPE_LONG_ARRAY}, {12, 1001, E::TYPE_LONG_ARRAY},
      {13, 1004, E::TYPE_DOUBLE_ARRAY}, {14, 1008, E::TYPE_SHORT},      {16, 1007, E::TYPE_INT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + "/" + std::to_string(c.column));
    kivData data;
    insertEntry(data, c.type, {1, 2});
    dpe_vars v;
    v.type = c.row;
    EXPECT_FALSE(get_qeldpe[c.row - 1][c.column - 1001](&v, data.get("e")));
    EXPECT_EQ(v.pVoid, nullptr);
    EXPECT_EQ(v.size, 0);
  }
}

TEST(Qel2DpeGet, HoldersOfAnotherElementTypeAreRefused) {
  kivData data;
  insertEntry(data, E::TYPE_INT, {1});
  // Only type 3 matches this converter: 0 and 18 lie outside the table's rows, and the others
  // belong to different rows.
  for (int type : {0, 1, 7, 16, 18}) {
    dpe_vars v;
    v.type = type;
    EXPECT_FALSE(get_qeldpe[3 - 1][1002 - 1001](&v, data.get("e"))) << type;
    EXPECT_EQ(v.pVoid, nullptr);
  }
}

TEST(Qel2DpeGet, EmptyArraysAndTexts) {
  kivData data;
  insertEntry(data, E::TYPE_INT_ARRAY, {});
  const char* strings[] = {"a", "bc"};
  data.insert("one", "x");
  data.insert("two", strings, 2);

  dpe_vars empty;
  empty.type = 4;
  // An empty source array gives size 0 and no storage at all, not an empty allocation.
  EXPECT_TRUE(get_qeldpe[3][1002 - 1001](&empty, data.get("e")));
  EXPECT_EQ(empty.size, 0);
  EXPECT_EQ(empty.pVoid, nullptr);

  dpe_vars one;
  one.type = 16;
  EXPECT_TRUE(get_qeldpe[15][1007 - 1001](&one, data.get("one")));
  EXPECT_EQ(ValueText::of(one), "x");
  dpe_vars two;
  two.type = 17;
  EXPECT_TRUE(get_qeldpe[16][1007 - 1001](&two, data.get("two")));
  EXPECT_EQ(ValueText::of(two), "a, bc");
  // The holder's texts are new copies, not the entry's or the caller's pointers.
  EXPECT_NE(const_cast<const char*>(two.pText[0]), strings[0]);
}

}  // namespace
