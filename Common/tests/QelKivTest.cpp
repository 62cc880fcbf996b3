/*
 * Checks how qel moves values between kiv_vars holders and kivData entries: set turns a holder
 * into a tagged entry, get fills a holder from an entry, and copy and eq work on holders alone.
 * holderOf allocates a holder of a type code and writes its elements straight through pVoid.
 * dumpOf renders a holder with qel::dump, so results compare as text. The type codes are those
 * that kivTransf maps from "longlong" (1001) through "byte" (1008), with 1002 holding int32_t.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Qel2Dpe.h"
#include "ValueText.h"

namespace {

using E = kivDataEntry;

// T must be the element type that alloc lays out for type, since values are stored by casting
// pVoid to T*.
template <class T>
std::unique_ptr<kiv_vars> holderOf(int type, const std::vector<T>& values) {
  auto v = std::make_unique<kiv_vars>();
  v->alloc(type, static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) static_cast<T*>(v->pVoid)[i] = values[i];
  return v;
}

std::string dumpOf(const kiv_vars& v) {
  CharString out;
  qel::dump(out, &v);
  // Copies the text out before the CharString goes out of scope.
  return out.c_str();
}

TEST(QelSet, OneElementIsAScalarAnyOtherCountAnArray) {
  struct Case {
    std::shared_ptr<kiv_vars> holder;
    E::ValueType type;
    const char* values;
  };
  // Exactly one element gives a scalar entry type; any other count, zero included, gives the array
  // type. A null string renders as an empty text, so two nulls read ", ".
  const Case cases[] = {
      {holderOf<longlong>(1001, {-5}), E::TYPE_LONG, "-5"},
      {holderOf<int32_t>(1002, {7}), E::TYPE_INT, "7"},
      {holderOf<int32_t>(1002, {1, 2}), E::TYPE_INT_ARRAY, "1, 2"},
      {holderOf<int32_t>(1002, {}), E::TYPE_INT_ARRAY, ""},
      {holderOf<int16_t>(1003, {-3, 4}), E::TYPE_SHORT_ARRAY, "-3, 4"},
      {holderOf<double>(1004, {0.5}), E::TYPE_DOUBLE, "0.5"},
      {holderOf<float>(1005, {0.25f, 1}), E::TYPE_FLOAT_ARRAY, "0.25, 1"},
      {holderOf<bool>(1006, {true}), E::TYPE_BOOLEAN, "1"},
      {holderOf<signed char>(1008, {65, -1}), E::TYPE_BYTE_ARRAY, "65, -1"},
      {holderOf<char*>(1007, {nullptr}), E::TYPE_STRING, ""},
      {holderOf<char*>(1007, {nullptr, nullptr}), E::TYPE_STRING_ARRAY, ", "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    kivData data;
    qel::set("t", &data, c.holder.get());
    ASSERT_NE(data.get("t"), nullptr);
    EXPECT_EQ(data.get("t")->getValueType(), c.type);
    EXPECT_EQ(ValueText::of(*data.get("t")), c.values);
  }
}

// The client library may leave any non-zero byte in a boolean holder.
TEST(QelSet, AnyNonZeroBooleanByteInsertsTrue) {
  for (int count : {1, 2}) {
    kiv_vars v;
    v.alloc(1006, count);
    // Writes 0xff into the raw bytes, bypassing bool conversion, just as a client library might.
    for (int i = 0; i < count; ++i) reinterpret_cast<unsigned char*>(v.pBool)[i] = 0xff;
    kivData data;
    qel::set("t", &data, &v);
    EXPECT_EQ(ValueText::of(*data.get("t")), count == 1 ? "1" : "1, 1");
  }
}

TEST(QelSet, StringsAreCopiedAndATagIsReplaced) {
  // Each string is a strdup copy owned by the holder, so release frees it after set has run.
  auto v = holderOf<char*>(1007, {common::strdup("a"), common::strdup("b")});
  kivData data;
  data.insert("t", int32_t{1});
  qel::set("t", &data, v.get());
  v->release();
  // The existing int entry under "t" is replaced rather than added beside, so the size stays 1.
  EXPECT_EQ(data.size(), 1);
  EXPECT_EQ(ValueText::of(*data.get("t")), "a, b");

  kiv_vars untyped;
  // A default holder has no valid type, and set refuses it with qelFuncEx.
  EXPECT_THROW(qel::set("u", &data, &untyped), qelFuncEx);
}

TEST(QelGet, ReadsEveryValueTypeIntoItsHolder) {
  const char* strings[] = {"x", "y", "z"};
  const longlong longs[] = {std::numeric_limits<longlong>::min(), 2};
  kivData data;
  data.insert("bool", true);
  data.insert("byte", static_cast<signed char>(-1));
  data.insert("short", int16_t{-2});
  data.insert("int", int32_t{3});
  data.insert("long", longs, 2);
  data.insert("float", 0.5f);
  data.insert("double", 1.5);
  data.insert("string", "s");
  data.insert("strings", strings, 3);
  // A null pointer with count 0 makes an empty double array entry.
  data.insert("empty", static_cast<const double*>(nullptr), 0);
  struct Case {
    const char* tag;
    int type;
    int size;
    const char* text;
  };
  // dump shows booleans as TRUE or FALSE, bytes as two-digit hex, floats with 12 decimals and
  // doubles with 20.
  const Case cases[] = {
      {"bool", 1006, 1, "TRUE"},
      {"byte", 1008, 1, "0xff"},
      {"short", 1003, 1, "-2"},
      {"int", 1002, 1, "3"},
      {"long", 1001, 2, "-9223372036854775808, 2"},
      {"float", 1005, 1, "0.500000000000"},
      {"double", 1004, 1, "1.50000000000000000000"},
      {"string", 1007, 1, "s"},
      {"strings", 1007, 3, "x, y, z"},
      {"empty", 1004, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const kivDataEntry* entry = data.get(c.tag);
    kiv_vars v;
    // The holder's type has to be set from the entry before get, which checks it against the
    // entry's type.
    v.type = entry->getValueType();
    qel::get(&v, entry);
    EXPECT_EQ(v.type, c.type);
    EXPECT_EQ(v.size, c.size);
    // A holder filled by get is not locked, so it owns its buffer.
    EXPECT_FALSE(v.lock);
    EXPECT_EQ(dumpOf(v), c.text);
  }
  // The holder's strings are its own copies.
  kiv_vars v;
  v.type = E::TYPE_STRING_ARRAY;
  qel::get(&v, data.get("strings"));
  // A differing pointer proves the holder got a copy, not the entry's or the caller's string.
  EXPECT_NE(const_cast<const char*>(v.pStr[0]), strings[0]);
}

TEST(QelGet, RefusesNullEntriesAndMismatchedTypes) {
  kivData data;
  data.insert("int", int32_t{3});
  kiv_vars v;
  v.type = E::TYPE_DOUBLE;
  // A type mismatch throws qelDataEx, keeps the requested type and leaves the holder empty.
  EXPECT_THROW(qel::get(&v, data.get("int")), qelDataEx);
  EXPECT_EQ(v.type, 1004);
  EXPECT_EQ(v.pVoid, nullptr);
  EXPECT_EQ(v.size, 0);

  // Codes that name no holder type at all throw qelFuncEx instead.
  for (int type : {0, -1, 17}) {
    kiv_vars other;
    other.type = type;
    EXPECT_THROW(qel::get(&other, data.get("int")), qelFuncEx) << type;
  }
}

TEST(QelCopy, HoldersAreCopiedDeeply) {
  auto src = holderOf<char*>(1007, {common::strdup("a"), nullptr});
  kiv_vars dst;
  dst.alloc(1002, 4);
  // The whole holder is replaced: the int buffer of 4 gives way to a string copy of size 2, and a
  // null string stays null.
  qel::copy(dst, *src);
  EXPECT_EQ(dst.type, 1007);
  EXPECT_EQ(dst.size, 2);
  EXPECT_NE(dst.pStr[0], src->pStr[0]);
  EXPECT_STREQ(dst.pStr[0], "a");
  EXPECT_EQ(dst.pStr[1], nullptr);

  // Copying a holder onto itself leaves its strings readable.
  qel::copy(dst, dst);
  EXPECT_STREQ(dst.pStr[0], "a");

  int32_t borrowed[1] = {9};
  // A locked holder wraps the caller's array; copying an empty holder over it resets the type,
  // pointer and size but never writes into that array.
  kiv_vars locked(1002, borrowed, 1, true);
  kiv_vars empty;
  empty.type = 1004;
  qel::copy(locked, empty);
  EXPECT_EQ(locked.type, 1004);
  EXPECT_EQ(locked.pVoid, nullptr);
  EXPECT_EQ(locked.size, 0);
  EXPECT_EQ(borrowed[0], 9);
}

TEST(QelCopy, OneElementOnlyBetweenExistingPositionsOfOneType) {
  auto dst = holderOf<int32_t>(1002, {1, 2});
  auto src = holderOf<int32_t>(1002, {7, 8, 9});
  struct Case {
    int i;
    int j;
    const char* result;
  };
  // The element at i takes the element at j only when both are in range. A negative j takes
  // position i: {1, -1} sets target[1] to src[1] = 8. Otherwise, as in {2, 0}, {0, 3} and {-1, 0},
  // nothing changes.
  const Case cases[] = {
      {0, 2, "9, 2"}, {1, -1, "1, 8"}, {2, 0, "1, 2"}, {0, 3, "1, 2"}, {-1, 0, "1, 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    auto target = holderOf<int32_t>(1002, {1, 2});
    qel::copy(*target, *src, c.i, c.j);
    EXPECT_EQ(dumpOf(*target), c.result);
  }
  auto shorts = holderOf<int16_t>(1003, {5});
  // Element copies between different types change nothing.
  qel::copy(*dst, *shorts, 0, 0);
  EXPECT_EQ(dumpOf(*dst), "1, 2");

  auto strings = holderOf<char*>(1007, {common::strdup("a"), common::strdup("b")});
  // Within one string holder pStr[0] receives its own copy of "b".
  qel::copy(*strings, *strings, 0, 1);
  EXPECT_STREQ(strings->pStr[0], "b");
}

TEST(QelEq, ComparesTypeSizeAndElements) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto a = holderOf<double>(1004, {nan, 1});
  auto b = holderOf<double>(1004, {nan, 1});
  auto c = holderOf<double>(1004, {nan, 2});
  auto d = holderOf<double>(1004, {nan});
  auto e = holderOf<longlong>(1001, {0, 0});
  // NaN compares equal to NaN here, so a and b are equal. Holders differing in one element, in
  // size (d) or in type (e) are not.
  EXPECT_TRUE(qel::eq(*a, *b));
  EXPECT_FALSE(qel::eq(*a, *c));
  EXPECT_FALSE(qel::eq(*a, *d));
  EXPECT_FALSE(qel::eq(*a, *e));
  EXPECT_TRUE(qel::eq(*a, 0, *c, 0));
  EXPECT_FALSE(qel::eq(*a, 1, *c, 1));
  // A single-element comparison also needs equal sizes: a and d both hold NaN at 0 yet are
  // unequal. Index 2 lies outside both holders.
  EXPECT_FALSE(qel::eq(*a, 0, *d, 0));
  EXPECT_FALSE(qel::eq(*a, 2, *b, 2));

  kiv_vars empty1, empty2;
  empty1.type = empty2.type = 1002;
  // Two empty holders of one type are equal.
  EXPECT_TRUE(qel::eq(empty1, empty2));

  auto s1 = holderOf<char*>(1007, {common::strdup("x"), nullptr});
  auto s2 = holderOf<char*>(1007, {common::strdup("x"), nullptr});
  auto s3 = holderOf<char*>(1007, {common::strdup("x"), common::strdup("")});
  EXPECT_TRUE(qel::eq(*s1, *s2));
  // A null string differs from an empty one, yet position 0 alone still matches.
  EXPECT_FALSE(qel::eq(*s1, *s3));
  EXPECT_TRUE(qel::eq(*s1, 0, *s3, 0));
}

}  // namespace
