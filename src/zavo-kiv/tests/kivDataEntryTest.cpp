/*
 * Exercises kivDataEntry, mostly through kivData. It covers storage of each value type, copied
 * (insert) versus borrowed (put) arrays and strings, refusal of null input, type-mismatch errors,
 * type names, printed and streamed text, equality and assignment. The numeric types run as a typed
 * suite: Kind bundles each C++ type with its ValueType code and pointers to its kivData and entry
 * readers, so one test body covers all seven types. everyType and everyReader cross every stored
 * type with every reader, and everyType also feeds the printing cases by position.
 */
#include "kivDataEntry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <iomanip>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "PrintCapture.h"
#include "kivData.h"
#include "kivException.h"

namespace {

using E = kivDataEntry;

// One numeric value type with its readers, by tag and on the entry.
template <typename T, E::ValueType S, T (kivData::*X)(const char*) const,
          T* (kivData::*XA)(const char*, uint32_t&) const,
          const T* (kivData::*GA)(const char*, uint32_t&) const, T (E::*EX)() const,
          const T* (E::*EGA)(uint32_t&) const>
struct Kind {
  using Type = T;
  // Each array code is taken to be its scalar code plus one, as for TYPE_INT and TYPE_INT_ARRAY;
  // the order of names in the TypeNames test shows this pairing.
  static constexpr E::ValueType scalar = S;
  static constexpr E::ValueType array = static_cast<E::ValueType>(S + 1);
  // The member pointers let one generic body call the type's own reader; for int32_t, for example,
  // extract calls kivData::extractInt.
  static T extract(const kivData& d, const char* tag) { return (d.*X)(tag); }
  static T* extractArray(const kivData& d, const char* tag, uint32_t& s) { return (d.*XA)(tag, s); }
  static const T* getArray(const kivData& d, const char* tag, uint32_t& s) { return (d.*GA)(tag, s); }
  static T extractFromEntry(const E& e) { return (e.*EX)(); }
  static const T* getArrayFromEntry(const E& e, uint32_t& s) { return (e.*EGA)(s); }
  // 1, 0, 3, 0, 5, ...: true and false alternate for Boolean.
  static std::array<T, 5> samples() {
    std::array<T, 5> v;
    // The first value is 1 for every type, never zero, which the borrowing test relies on when it
    // zeroes caller[0] and expects the copies to still differ from zero.
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<T>(i % 2 == 0 ? i + 1 : 0);
    return v;
  }
};

using Kinds =
    ::testing::Types<Kind<bool, E::TYPE_BOOLEAN, &kivData::extractBoolean, &kivData::extractBooleanArray,
                          &kivData::getBooleanArray, &E::extractBoolean, &E::getBooleanArray>,
                     Kind<signed char, E::TYPE_BYTE, &kivData::extractByte, &kivData::extractByteArray,
                          &kivData::getByteArray, &E::extractByte, &E::getByteArray>,
                     Kind<int16_t, E::TYPE_SHORT, &kivData::extractShort, &kivData::extractShortArray,
                          &kivData::getShortArray, &E::extractShort, &E::getShortArray>,
                     Kind<int32_t, E::TYPE_INT, &kivData::extractInt, &kivData::extractIntArray,
                          &kivData::getIntArray, &E::extractInt, &E::getIntArray>,
                     Kind<int64_t, E::TYPE_LONG, &kivData::extractLong, &kivData::extractLongArray,
                          &kivData::getLongArray, &E::extractLong, &E::getLongArray>,
                     Kind<float, E::TYPE_FLOAT, &kivData::extractFloat, &kivData::extractFloatArray,
                          &kivData::getFloatArray, &E::extractFloat, &E::getFloatArray>,
                     Kind<double, E::TYPE_DOUBLE, &kivData::extractDouble, &kivData::extractDoubleArray,
                          &kivData::getDoubleArray, &E::extractDouble, &E::getDoubleArray>>;

template <typename K>
class kivDataEntryNumeric : public ::testing::Test {};
// Every TYPED_TEST below is instantiated once for each of the seven Kinds.
TYPED_TEST_SUITE(kivDataEntryNumeric, Kinds);

TYPED_TEST(kivDataEntryNumeric, ScalarKeepsItsTypeAndFullRange) {
  using K = TypeParam;
  using T = typename K::Type;
  // lowest, zero and max probe both ends of the range; for float and double, lowest is the most
  // negative finite value, unlike min.
  for (T v : {std::numeric_limits<T>::lowest(), T(0), std::numeric_limits<T>::max()}) {
    kivData data;
    data.insert("t", v);
    const E* entry = data.get("t");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->getValueType(), K::scalar);
    EXPECT_EQ(K::extract(data, "t"), v);
    EXPECT_EQ(K::extractFromEntry(*entry), v);
  }
}

TYPED_TEST(kivDataEntryNumeric, InsertedArrayIsACopy) {
  using K = TypeParam;
  using T = typename K::Type;
  std::array<T, 5> caller = K::samples();
  const std::vector<T> original(caller.begin(), caller.begin() + 3);
  kivData data;
  data.insert("t", caller.data(), 3);
  // insert took a copy of the three elements, so this change must not show through: the view is at
  // a different address and still holds the original values.
  caller[0] = T(0);
  EXPECT_EQ(data.get("t")->getValueType(), K::array);

  uint32_t s = 0;
  const T* view = K::getArray(data, "t", s);
  ASSERT_EQ(s, 3u);
  EXPECT_NE(view, caller.data());
  EXPECT_EQ(std::vector<T>(view, view + s), original);
  // Reading through the entry directly returns the same pointer as reading by tag.
  EXPECT_EQ(K::getArrayFromEntry(*data.get("t"), s), view);
}

TYPED_TEST(kivDataEntryNumeric, PutArrayIsBorrowedUntilCopied) {
  using K = TypeParam;
  using T = typename K::Type;
  std::array<T, 5> caller = K::samples();
  kivData data;
  data.put("t", caller.data(), 4);
  EXPECT_EQ(data.get("t")->getValueType(), K::array);

  uint32_t s = 0;
  // While borrowed, the stored array is the caller's own buffer, at the same address.
  EXPECT_EQ(K::getArray(data, "t", s), caller.data());
  EXPECT_EQ(s, 4u);

  // extractArray returns a new array that the caller frees, held here by unique_ptr. Copying the
  // kivData makes the copy own its elements, so after caller[0] is zeroed only the original, which
  // still borrows, sees the zero.
  std::unique_ptr<T[]> extracted(K::extractArray(data, "t", s));
  const kivData copy(data);
  caller[0] = T(0);
  EXPECT_NE(extracted[0], T(0));
  EXPECT_NE(K::getArray(copy, "t", s)[0], T(0));
  EXPECT_EQ(K::getArray(data, "t", s)[0], T(0));
}

TYPED_TEST(kivDataEntryNumeric, EmptyArraysHoldNothing) {
  using K = TypeParam;
  using T = typename K::Type;
  const std::array<T, 5> caller = K::samples();
  kivData data;
  data.insert("inserted", caller.data(), 0);
  data.put("put", caller.data(), 0);
  // A null pointer with a zero count is accepted and gives an empty array, just as a real buffer
  // with a zero count does.
  data.insert("null", static_cast<const T*>(nullptr), 0);
  for (const char* tag : {"inserted", "put", "null"}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(data.get(tag)->getValueType(), K::array);
    // s starts at 99 to prove that the reader writes zero into it rather than leaving it alone.
    uint32_t s = 99;
    EXPECT_EQ(K::getArray(data, tag, s), nullptr);
    EXPECT_EQ(s, 0u);
    s = 99;
    EXPECT_EQ(K::extractArray(data, tag, s), nullptr);
    EXPECT_EQ(s, 0u);
  }
}

TYPED_TEST(kivDataEntryNumeric, StoringTheEntrysOwnViewLosesNothing) {
  using K = TypeParam;
  using T = typename K::Type;
  const std::array<T, 5> samples = K::samples();
  const std::vector<T> original(samples.begin(), samples.end());
  kivData data;
  data.insert("t", samples.data(), 5);
  const auto held = [&data] {
    uint32_t s = 0;
    const T* view = K::getArray(data, "t", s);
    return std::vector<T>(view, view + s);
  };
  // Storing a pointer into the entry's own storage must not free or overwrite that storage before
  // the copy is taken. Each step re-reads the view, because storing may replace the buffer.
  uint32_t s = 0;
  const T* view = K::getArray(data, "t", s);
  data.put("t", view, s);
  EXPECT_EQ(held(), original);

  view = K::getArray(data, "t", s);
  data.insert("t", view, s);
  EXPECT_EQ(held(), original);

  view = K::getArray(data, "t", s);
  // A window of three elements starting at offset one, so with samples 1, 0, 3, 0, 5 the entry
  // must end up holding 0, 3, 0.
  data.put("t", view + 1, 3);
  EXPECT_EQ(held(), std::vector<T>(original.begin() + 1, original.begin() + 4));
}

TYPED_TEST(kivDataEntryNumeric, NullArrayWithElementsIsRefused) {
  using K = TypeParam;
  using T = typename K::Type;
  kivData data;
  data.insert("t", T(1));
  EXPECT_THROW(data.insert("t", static_cast<const T*>(nullptr), 2), kivBadParameter);
  EXPECT_THROW(data.put("t", static_cast<const T*>(nullptr), 2), kivBadParameter);
  // The refused store leaves the earlier scalar 1 in place.
  EXPECT_EQ(K::extract(data, "t"), T(1));
  EXPECT_THROW(data.put("new", static_cast<const T*>(nullptr), 1), kivBadParameter);
  // For an unknown tag, the refused put must not leave an entry behind.
  EXPECT_FALSE(data.contains("new"));
}

TEST(kivDataEntryString, InsertCopiesAndPutBorrows) {
  char caller[] = "abc";
  kivData data;
  data.insert("copied", caller);
  data.put("borrowed", caller);
  EXPECT_EQ(data.get("copied")->getValueType(), E::TYPE_STRING);
  EXPECT_EQ(data.get("borrowed")->getValueType(), E::TYPE_STRING);
  // A borrowed string is the caller's pointer itself, so later edits to caller show through it but
  // not through the inserted copy.
  EXPECT_EQ(data.getString("borrowed"), caller);
  caller[0] = 'x';
  EXPECT_STREQ(data.getString("copied"), "abc");
  EXPECT_STREQ(data.getString("borrowed"), "xbc");

  // extractString returns a new copy of the borrowed text as it is now, freed by unique_ptr; later
  // edits reach only the entry.
  std::unique_ptr<char[]> extracted(data.extractString("borrowed"));
  caller[1] = 'y';
  EXPECT_STREQ(extracted.get(), "xbc");
  EXPECT_STREQ(data.get("borrowed")->getString(), "xyc");
}

TEST(kivDataEntryString, ArrayInsertCopiesEveryStringAndPutNone) {
  char first[] = "one";
  char second[] = "two";
  const char* caller[] = {first, second};
  kivData data;
  data.insert("copied", caller, 2);
  data.put("borrowed", caller, 2);
  EXPECT_EQ(data.get("copied")->getValueType(), E::TYPE_STRING_ARRAY);
  uint32_t s = 0;
  // put stores the caller's array of pointers itself, not a copy of it.
  EXPECT_EQ(data.getStringArray("borrowed", s), caller);
  EXPECT_EQ(s, 2u);

  // extractStringArray returns a new outer array of newly allocated strings; each string and then
  // the outer array are freed with delete[] below.
  char** extracted = data.extractStringArray("borrowed", s);
  first[0] = 'O';
  const char** copied = data.getStringArray("copied", s);
  EXPECT_STREQ(copied[0], "one");
  EXPECT_STREQ(copied[1], "two");
  EXPECT_STREQ(extracted[0], "one");
  EXPECT_STREQ(data.getStringArray("borrowed", s)[0], "One");
  for (uint32_t i = 0; i < s; ++i) delete[] extracted[i];
  delete[] extracted;

  // A zero count gives a null array and size zero, for both get and extract.
  data.insert("empty", caller, 0);
  EXPECT_EQ(data.getStringArray("empty", s), nullptr);
  EXPECT_EQ(s, 0u);
  EXPECT_EQ(data.extractStringArray("empty", s), nullptr);
}

TEST(kivDataEntryString, StoringTheEntrysOwnStringsLosesNothing) {
  const char* words[] = {"alpha", "beta"};
  kivData data;
  data.insert("s", "kept");
  // Putting the entry's own string back into it must keep the text readable, even though put
  // normally borrows.
  data.put("s", data.getString("s"));
  EXPECT_STREQ(data.getString("s"), "kept");
  // The pointer is one past the first letter, so "kept" becomes "ept".
  data.put("s", data.getString("s") + 1);
  EXPECT_STREQ(data.getString("s"), "ept");

  data.insert("a", words, 2);
  uint32_t s = 0;
  const char** own = data.getStringArray("a", s);
  data.put("a", own, s);
  EXPECT_STREQ(data.getStringArray("a", s)[1], "beta");
  const char* mixed[] = {"gamma", data.getStringArray("a", s)[0]};
  // The array mixes an outside string with a pointer into the current array, and every element
  // must survive the replacement.
  data.put("a", mixed, 2);
  EXPECT_STREQ(data.getStringArray("a", s)[1], "alpha");
  // Storing one element of the entry's own array as a scalar changes the type to TYPE_STRING while
  // reading from the old array.
  data.put("a", data.getStringArray("a", s)[0]);
  EXPECT_STREQ(data.getString("a"), "gamma");
}

TEST(kivDataEntryString, NullStringsAreRefused) {
  const char* withNull[] = {"a", nullptr};
  kivData data;
  data.insert("t", "kept");
  // Each null string, null element, or null array with a nonzero count is refused with
  // kivBadParameter, and "kept" survives every attempt.
  EXPECT_THROW(data.insert("t", static_cast<const char*>(nullptr)), kivBadParameter);
  EXPECT_THROW(data.put("t", static_cast<const char*>(nullptr)), kivBadParameter);
  EXPECT_THROW(data.insert("t", withNull, 2), kivBadParameter);
  EXPECT_THROW(data.put("t", withNull, 2), kivBadParameter);
  EXPECT_THROW(data.insert("t", static_cast<const char**>(nullptr), 1), kivBadParameter);
  EXPECT_STREQ(data.getString("t"), "kept");
}

TEST(kivDataEntry, ReleasesOnlyWhatItOwnsWhenTheTypeChanges) {
  // Under the leak and address checks: every owned value freed once, no borrowed one freed.
  double doubles[] = {1.5, 2.5};
  char borrowed[] = "caller's";
  const char* strings[] = {"x", "y"};
  kivData data;
  // The sequence switches between owned arrays, owned strings, borrowed strings, scalars and
  // string arrays, so every release path runs. The final checks show that the borrowed buffers
  // were not touched.
  data.insert("t", doubles, 2);
  data.insert("t", "string over owned array");
  data.put("t", borrowed);
  data.insert("t", int32_t{7});
  data.insert("t", strings, 2);
  data.put("t", doubles, 2);
  data.insert("t", strings, 2);
  data.newEntry("t2")->insert(borrowed);
  EXPECT_STREQ(borrowed, "caller's");
  EXPECT_EQ(doubles[1], 2.5);
}

// The type a call picks, or TYPE_NULL when the call does not compile.
template <typename V, typename = void>
struct Picked {
  // Chosen when the insert call for V does not compile, because the specialization below then
  // fails substitution.
  static E::ValueType type() { return E::TYPE_NULL; }
};
template <typename V>
struct Picked<V, std::void_t<decltype(std::declval<kivData&>().insert("t", std::declval<V>()))>> {
  static E::ValueType type() {
    kivData data;
    data.insert("t", V(5));
    return data.get("t")->getValueType();
  }
};

TEST(kivDataEntry, IntegerOverloadsPickTheTypeOfTheirWidthOrNone) {
  EXPECT_EQ(Picked<int>::type(), E::TYPE_INT);
  EXPECT_EQ(Picked<int32_t>::type(), E::TYPE_INT);
  EXPECT_EQ(Picked<int64_t>::type(), E::TYPE_LONG);
  EXPECT_EQ(Picked<int16_t>::type(), E::TYPE_SHORT);
  EXPECT_EQ(Picked<signed char>::type(), E::TYPE_BYTE);
  EXPECT_EQ(Picked<bool>::type(), E::TYPE_BOOLEAN);
  EXPECT_EQ(Picked<float>::type(), E::TYPE_FLOAT);
  EXPECT_EQ(Picked<double>::type(), E::TYPE_DOUBLE);
  // Where a call compiles, it picks the type of the argument's width.
  if (Picked<long>::type() != E::TYPE_NULL) {
    EXPECT_EQ(Picked<long>::type(), sizeof(long) == 4 ? E::TYPE_INT : E::TYPE_LONG);
  }
  if (Picked<long long>::type() != E::TYPE_NULL) {
    EXPECT_EQ(Picked<long long>::type(), E::TYPE_LONG);
  }
  // unsigned long is expected to reach the TYPE_NULL result.
  EXPECT_EQ(Picked<unsigned long>::type(), E::TYPE_NULL);
}

// Stores one value of each of the 17 types under the tag "t".
struct Held {
  E::ValueType type;
  std::function<void(kivData&)> store;
};

const bool BOOLS[] = {true, false, true};
const signed char BYTES[] = {-1, 2, 3};
const int16_t SHORTS[] = {1, 2, 3, 4, 5};
const int32_t INTS[] = {-7, 8};
const int64_t LONGS[] = {-9000000000LL, 1};
const float FLOATS[] = {0.1f, 2.0f};
const double DOUBLES[] = {0.1, -2.5};
const char* STRINGS[] = {"ab", "cd"};

// The order follows the type codes 0 to 16. PrintedAndStreamedForms indexes this vector by
// position and expects the exact values stored here, so both lists change together. SHORTS and
// FLOATS are stored with put, which borrows them, so they have to outlive every kivData that holds
// them.
const std::vector<Held>& everyType() {
  static const std::vector<Held> held = {
      {E::TYPE_NULL, [](kivData& d) { d.newEntry("t"); }},
      {E::TYPE_BOOLEAN, [](kivData& d) { d.insert("t", true); }},
      {E::TYPE_BOOLEAN_ARRAY, [](kivData& d) { d.insert("t", BOOLS, 3); }},
      {E::TYPE_BYTE, [](kivData& d) { d.insert("t", static_cast<signed char>(-5)); }},
      {E::TYPE_BYTE_ARRAY, [](kivData& d) { d.insert("t", BYTES, 3); }},
      {E::TYPE_SHORT, [](kivData& d) { d.insert("t", static_cast<int16_t>(-300)); }},
      {E::TYPE_SHORT_ARRAY, [](kivData& d) { d.put("t", SHORTS, 5); }},
      {E::TYPE_INT, [](kivData& d) { d.insert("t", int32_t{-70000}); }},
      {E::TYPE_INT_ARRAY, [](kivData& d) { d.insert("t", INTS, 2); }},
      {E::TYPE_LONG, [](kivData& d) { d.insert("t", int64_t{-9000000000LL}); }},
      {E::TYPE_LONG_ARRAY, [](kivData& d) { d.insert("t", LONGS, 2); }},
      {E::TYPE_FLOAT, [](kivData& d) { d.insert("t", 0.1f); }},
      {E::TYPE_FLOAT_ARRAY, [](kivData& d) { d.put("t", FLOATS, 2); }},
      {E::TYPE_DOUBLE, [](kivData& d) { d.insert("t", 0.25); }},
      {E::TYPE_DOUBLE_ARRAY, [](kivData& d) { d.insert("t", DOUBLES, 2); }},
      {E::TYPE_STRING, [](kivData& d) { d.insert("t", "text"); }},
      {E::TYPE_STRING_ARRAY, [](kivData& d) { d.insert("t", STRINGS, 2); }},
  };
  return held;
}

// Pairs a reader's name with the one type it accepts; read calls the reader and frees anything it
// returns, so the leak checks stay quiet.
struct Reader {
  const char* name;
  E::ValueType expects;
  std::function<void(const E&)> read;
};

template <typename T>
void freeArray(T* p) {
  delete[] p;
}

const std::vector<Reader>& everyReader() {
  // A shared output size for the array readers; it is static so the lambdas can use it without
  // capturing.
  static uint32_t s;
  static const std::vector<Reader> readers = {
      {"extractBoolean", E::TYPE_BOOLEAN, [](const E& e) { e.extractBoolean(); }},
      {"extractByte", E::TYPE_BYTE, [](const E& e) { e.extractByte(); }},
      {"extractShort", E::TYPE_SHORT, [](const E& e) { e.extractShort(); }},
      {"extractInt", E::TYPE_INT, [](const E& e) { e.extractInt(); }},
      {"extractLong", E::TYPE_LONG, [](const E& e) { e.extractLong(); }},
      {"extractFloat", E::TYPE_FLOAT, [](const E& e) { e.extractFloat(); }},
      {"extractDouble", E::TYPE_DOUBLE, [](const E& e) { e.extractDouble(); }},
      {"extractString", E::TYPE_STRING, [](const E& e) { freeArray(e.extractString()); }},
      {"getString", E::TYPE_STRING, [](const E& e) { e.getString(); }},
      {"extractBooleanArray", E::TYPE_BOOLEAN_ARRAY, [](const E& e) { freeArray(e.extractBooleanArray(s)); }},
      {"extractByteArray", E::TYPE_BYTE_ARRAY, [](const E& e) { freeArray(e.extractByteArray(s)); }},
      {"extractShortArray", E::TYPE_SHORT_ARRAY, [](const E& e) { freeArray(e.extractShortArray(s)); }},
      {"extractIntArray", E::TYPE_INT_ARRAY, [](const E& e) { freeArray(e.extractIntArray(s)); }},
      {"extractLongArray", E::TYPE_LONG_ARRAY, [](const E& e) { freeArray(e.extractLongArray(s)); }},
      {"extractFloatArray", E::TYPE_FLOAT_ARRAY, [](const E& e) { freeArray(e.extractFloatArray(s)); }},
      {"extractDoubleArray", E::TYPE_DOUBLE_ARRAY, [](const E& e) { freeArray(e.extractDoubleArray(s)); }},
      {"extractStringArray", E::TYPE_STRING_ARRAY,
       [](const E& e) {
         char** strings = e.extractStringArray(s);
         for (uint32_t i = 0; i < s; ++i) delete[] strings[i];
         delete[] strings;
       }},
      {"getBooleanArray", E::TYPE_BOOLEAN_ARRAY, [](const E& e) { e.getBooleanArray(s); }},
      {"getByteArray", E::TYPE_BYTE_ARRAY, [](const E& e) { e.getByteArray(s); }},
      {"getShortArray", E::TYPE_SHORT_ARRAY, [](const E& e) { e.getShortArray(s); }},
      {"getIntArray", E::TYPE_INT_ARRAY, [](const E& e) { e.getIntArray(s); }},
      {"getLongArray", E::TYPE_LONG_ARRAY, [](const E& e) { e.getLongArray(s); }},
      {"getFloatArray", E::TYPE_FLOAT_ARRAY, [](const E& e) { e.getFloatArray(s); }},
      {"getDoubleArray", E::TYPE_DOUBLE_ARRAY, [](const E& e) { e.getDoubleArray(s); }},
      {"getStringArray", E::TYPE_STRING_ARRAY, [](const E& e) { e.getStringArray(s); }},
  };
  return readers;
}

TEST(kivDataEntry, EveryReadOfAnotherTypeIsAMismatchNamingBothTypes) {
  for (const Held& held : everyType()) {
    kivData data;
    held.store(data);
    const E& entry = *data.get("t");
    ASSERT_EQ(entry.getValueType(), held.type);
    // The copy taken before any reads lets the final check show that neither the successful read
    // nor the failed ones changed the entry.
    const kivData before(data);
    for (const Reader& reader : everyReader()) {
      SCOPED_TRACE(std::string(E::getTypeName(held.type)) + " read by " + reader.name);
      // The matching reader must succeed. Every other reader must throw kivTypeMismatch with a
      // message naming the tag, the stored type and the requested type, for example "[t] can't
      // extract Int to Double".
      if (reader.expects == held.type) {
        EXPECT_NO_THROW(reader.read(entry));
        continue;
      }
      try {
        reader.read(entry);
        ADD_FAILURE() << "no exception";
      } catch (const kivTypeMismatch& ex) {
        EXPECT_EQ(std::string(ex.getMessage()), std::string("[t] can't extract ") +
                                                    E::getTypeName(held.type) + " to " +
                                                    E::getTypeName(reader.expects));
      }
    }
    EXPECT_TRUE(*before.get("t") == entry);
  }
}

TEST(kivDataEntry, MismatchTextOfALongTagIsCutTo255Characters) {
  const std::string tag(400, 'g');
  kivData data;
  data.insert(tag.c_str(), int32_t{1});
  try {
    data.extractDouble(tag.c_str());
    FAIL() << "no exception";
  } catch (const kivTypeMismatch& ex) {
    const std::string text = ex.getMessage();
    EXPECT_EQ(text.size(), 255u);
    // The message begins with "[" and the 400-character tag, so the cut to 255 characters keeps
    // the bracket and the first 254 tag characters and none of the type names.
    EXPECT_EQ(text, ("[" + tag).substr(0, 255));
  }
}

TEST(kivDataEntry, TypeNames) {
  const char* const names[] = {"null",    "Boolean", "Boolean[]", "Byte",   "Byte[]",  "Short",
                               "Short[]", "Int",     "Int[]",     "Long",   "Long[]",  "Float",
                               "Float[]", "Double",  "Double[]",  "String", "String[]"};
  // Codes 0 to 16 map in order to these names; any code outside that range, above or below, gives
  // "undefined".
  for (int code = 0; code <= 16; ++code) {
    EXPECT_STREQ(E::getTypeName(static_cast<E::ValueType>(code)), names[code]);
  }
  EXPECT_STREQ(E::getTypeName(static_cast<E::ValueType>(17)), "undefined");
  EXPECT_STREQ(E::getTypeName(static_cast<E::ValueType>(-1)), "undefined");
}

TEST(kivDataEntry, PrintedAndStreamedForms) {
  struct Case {
    E::ValueType type;
    const char* print;
    const char* stream;
  };
  // print writes booleans as true and false, and floating values with up to 20 significant digits
  // and no trailing zeros, so 0.1f shows its binary error while 2.0f shows as 2. The stream form
  // uses the stream's own formatting, giving 0.1 and 1 for true. Array elements after the first
  // are indented eight spaces so they line up under the value.
  const Case cases[] = {
      {E::TYPE_NULL, "null\nvalue : none\n", "null\nvalue : none\n"},
      {E::TYPE_BOOLEAN, "Boolean\nvalue : true\n", "Boolean\nvalue : 1\n"},
      {E::TYPE_BOOLEAN_ARRAY, "Boolean[3]\nvalue : true\n        false\n        true\n",
       "Boolean[3]\nvalue : 1\n        0\n        1\n"},
      {E::TYPE_BYTE, "Byte\nvalue : -5\n", "Byte\nvalue : -5\n"},
      {E::TYPE_BYTE_ARRAY, "Byte[3]\nvalue : -1\n        2\n        3\n",
       "Byte[3]\nvalue : -1\n        2\n        3\n"},
      {E::TYPE_SHORT, "Short\nvalue : -300\n", "Short\nvalue : -300\n"},
      {E::TYPE_SHORT_ARRAY, "Short[5]\nvalue : 1\n        2\n        3\n        4\n        5\n",
       "Short[5]\nvalue : 1\n        2\n        3\n        4\n        5\n"},
      {E::TYPE_INT, "Int\nvalue : -70000\n", "Int\nvalue : -70000\n"},
      {E::TYPE_INT_ARRAY, "Int[2]\nvalue : -7\n        8\n", "Int[2]\nvalue : -7\n        8\n"},
      {E::TYPE_LONG, "Long\nvalue : -9000000000\n", "Long\nvalue : -9000000000\n"},
      {E::TYPE_LONG_ARRAY, "Long[2]\nvalue : -9000000000\n        1\n",
       "Long[2]\nvalue : -9000000000\n        1\n"},
      {E::TYPE_FLOAT, "Float\nvalue : 0.10000000149011611938\n", "Float\nvalue : 0.1\n"},
      {E::TYPE_FLOAT_ARRAY, "Float[2]\nvalue : 0.10000000149011611938\n        2\n",
       "Float[2]\nvalue : 0.1\n        2\n"},
      {E::TYPE_DOUBLE, "Double\nvalue : 0.25\n", "Double\nvalue : 0.25\n"},
      {E::TYPE_DOUBLE_ARRAY, "Double[2]\nvalue : 0.10000000000000000555\n        -2.5\n",
       "Double[2]\nvalue : 0.1\n        -2.5\n"},
      {E::TYPE_STRING, "String\nvalue : text\n", "String\nvalue : text\n"},
      {E::TYPE_STRING_ARRAY, "String[2]\nvalue : ab\n        cd\n", "String[2]\nvalue : ab\n        cd\n"},
  };
  // Cases match everyType by position, so the two lists must have the same length and order.
  ASSERT_EQ(std::size(cases), everyType().size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(E::getTypeName(c.type));
    kivData data;
    everyType()[i].store(data);
    const E& entry = *data.get("t");
    ASSERT_EQ(entry.getValueType(), c.type);
    // Both forms start with the tag and type lines; a limit of 100 is enough to show every element
    // of these short arrays.
    EXPECT_EQ(printed([&](FILE* fp) { entry.print(fp, 100); }), std::string("tag   : t\ntype  : ") + c.print);
    std::ostringstream os;
    os << entry;
    EXPECT_EQ(os.str(), std::string("tag   : t\ntype  : ") + c.stream);
  }
}

TEST(kivDataEntry, PrintWritesAtMostMaxElements) {
  const int16_t shorts[] = {1, 2, 3, 4, 5};
  const int16_t three[] = {1, 2, 3};
  struct Case {
    const int16_t* values;
    uint32_t count;
    uint32_t maxElements;
    const char* value;
  };
  // With five shorts and a limit of three, print writes 1, 2, 3 and then "...". A limit of zero
  // still writes the first element with no ellipsis, and a limit at or above the count writes
  // every element with no ellipsis.
  const Case cases[] = {
      {shorts, 5, 3, "value : 1\n        2\n        3\n        ...\n"},
      {three, 3, 0, "value : 1\n"},
      {three, 3, 1, "value : 1\n        ...\n"},
      {three, 3, 2, "value : 1\n        2\n        ...\n"},
      {three, 3, 3, "value : 1\n        2\n        3\n"},
      {three, 3, 4, "value : 1\n        2\n        3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.maxElements);
    kivData data;
    data.insert("s", c.values, c.count);
    const std::string head = "tag   : s\ntype  : Short[" + std::to_string(c.count) + "]\n";
    EXPECT_EQ(printed([&](FILE* fp) { data.get("s")->print(fp, c.maxElements); }), head + c.value);
  }
}

TEST(kivDataEntry, StreamUsesTheStreamsFormatting) {
  kivData data;
  data.insert("b", true);
  data.insert("d", 1.0 / 3);
  std::ostringstream os;
  // The entry follows the flags the stream carries, so boolalpha gives "true" and setprecision(3)
  // turns one third into 0.333.
  os << std::boolalpha << std::setprecision(3) << *data.get("b") << *data.get("d");
  EXPECT_EQ(os.str(), "tag   : b\ntype  : Boolean\nvalue : true\ntag   : d\ntype  : Double\nvalue : 0.333\n");
}

TEST(kivDataEntry, Equality) {
  const float zeros[] = {0.0f};
  const float negativeZeros[] = {-0.0f};
  const char* ab[] = {"a", "b"};
  const char* ac[] = {"a", "c"};
  const int32_t ints[] = {1, 2};
  const int32_t otherInts[] = {1, 3};
  using Store = std::function<void(E&)>;
  struct Case {
    const char* name;
    const char* leftTag;
    Store left;
    const char* rightTag;
    Store right;
    bool equal;
  };
  // Scalar floats compare by value, so 0.0f equals -0.0f and NaN never equals NaN, but float
  // arrays compare by bits, so zero and negative zero differ. Owned and borrowed values with the
  // same contents are equal, and two empty arrays are equal whatever they were built from.
  const Case cases[] = {
      {"nulls", "t", [](E&) {}, "t", [](E&) {}, true},
      {"tags differ", "t", [](E& e) { e.insert(int32_t{1}); }, "u", [](E& e) { e.insert(int32_t{1}); },
       false},
      {"types differ", "t", [](E& e) { e.insert(int32_t{1}); }, "t", [](E& e) { e.insert(int64_t{1}); },
       false},
      {"float zeros", "t", [](E& e) { e.insert(0.0f); }, "t", [](E& e) { e.insert(-0.0f); }, true},
      {"float zero arrays by bits", "t", [&](E& e) { e.insert(zeros, 1); }, "t",
       [&](E& e) { e.insert(negativeZeros, 1); }, false},
      {"NaN", "t", [](E& e) { e.insert(std::nan("")); }, "t", [](E& e) { e.insert(std::nan("")); }, false},
      {"owned and borrowed strings", "t", [](E& e) { e.insert("x"); }, "t", [](E& e) { e.put("x"); }, true},
      {"strings differ", "t", [](E& e) { e.insert("x"); }, "t", [](E& e) { e.insert("y"); }, false},
      {"string arrays", "t", [&](E& e) { e.insert(ab, 2); }, "t", [&](E& e) { e.put(ab, 2); }, true},
      {"string arrays differ", "t", [&](E& e) { e.insert(ab, 2); }, "t", [&](E& e) { e.insert(ac, 2); },
       false},
      {"sizes differ", "t", [&](E& e) { e.insert(ints, 2); }, "t", [&](E& e) { e.insert(ints, 1); }, false},
      {"int arrays", "t", [&](E& e) { e.insert(ints, 2); }, "t", [&](E& e) { e.put(ints, 2); }, true},
      {"int arrays differ", "t", [&](E& e) { e.insert(ints, 2); }, "t", [&](E& e) { e.insert(otherInts, 2); },
       false},
      {"empty arrays", "t", [&](E& e) { e.insert(ints, 0); }, "t", [&](E& e) { e.put(otherInts, 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    kivData data;
    // Both entries live in one kivData; newEntry appends without looking up the tag, so the same
    // tag may appear twice.
    E* left = data.newEntry(c.leftTag);
    E* right = data.newEntry(c.rightTag);
    c.left(*left);
    c.right(*right);
    EXPECT_EQ(*left == *right, c.equal);
    EXPECT_EQ(*left != *right, !c.equal);
  }
}

TEST(kivDataEntry, AssignmentCopiesTagAndOwnsTheValue) {
  char borrowed[] = "value";
  kivData data;
  E* source = data.newEntry("source");
  E* target = data.newEntry("target");
  source->put(borrowed);
  target->insert(int32_t{3});
  *target = *source;
  borrowed[0] = 'V';
  EXPECT_STREQ(target->tag(), "source");
  EXPECT_STREQ(target->getString(), "value");
  *target = *target;
  EXPECT_STREQ(target->getString(), "value");
}

}  // namespace
