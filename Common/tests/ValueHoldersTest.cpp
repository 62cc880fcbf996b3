/*
 * Tests the kiv_vars and dpe_vars value holders. It covers their type codes, with each code's
 * element size and name. It also covers how alloc, release, attach and clear treat the array and
 * its strings. The lock flag marks an array as borrowed: a locked holder keeps the caller's array
 * but still frees the strings held in it. The last test runs small cases through a list of named
 * checks.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "DpeVars.h"
#include "KivVars.h"
#include "ManCommon.h"

namespace {

TEST(KivVars, TypeTable) {
  struct Row {
    int type;
    int size;
    const char* name;
  };
  // Codes 1000 to 1008 are known. Codes outside that range, such as 999 and 1009, get size 0 and
  // the name "unk", as 1000 does. A string element is pointer-sized.
  const Row rows[] = {
      {1000, 0, "unk"},    {1001, 8, "longlong"}, {1002, 4, "int"},  {1003, 2, "short"},
      {1004, 8, "double"}, {1005, 4, "float"},    {1006, 1, "bool"}, {1007, sizeof(void*), "string"},
      {1008, 1, "byte"},   {999, 0, "unk"},       {1009, 0, "unk"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    kiv_vars v;
    v.type = row.type;
    // The static and member forms of sizeof_type must give the same size.
    EXPECT_EQ(kiv_vars::sizeof_type(row.type), row.size);
    EXPECT_EQ(v.sizeof_type(), row.size);
    EXPECT_STREQ(v.nameof_type(), row.name);
  }
}

TEST(KivVars, AllocGivesZeroedElementsAndReleaseFreesThem) {
  kiv_vars v;
  // A default holder has type 1000, no array, size 0 and is unlocked.
  EXPECT_EQ(v.type, 1000);
  EXPECT_EQ(v.pVoid, nullptr);
  EXPECT_EQ(v.size, 0);
  EXPECT_FALSE(v.lock);

  v.alloc(1001, 3);
  ASSERT_NE(v.pLong, nullptr);
  EXPECT_EQ(v.size, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v.pLong[i], 0);
  // alloc with only a count keeps the current type (1001) and resizes to 2.
  v.alloc(2);
  EXPECT_EQ(v.type, 1001);
  EXPECT_EQ(v.size, 2);
  // A zero count leaves no array at all, not an empty one.
  v.alloc(1002, 0);
  EXPECT_EQ(v.pVoid, nullptr);
  EXPECT_EQ(v.size, 0);

  v.alloc(1007, 2);
  v.pStr[0] = common::strdup("a");
  // Type 1007 holds a char* per element, so release frees the duplicated string as well as the
  // array.
  v.release();
  EXPECT_EQ(v.pVoid, nullptr);
  EXPECT_EQ(v.size, 0);
}

TEST(KivVars, LockedHolderKeepsItsArrayButNotItsStrings) {
  int32_t numbers[2] = {1, 2};
  {
    // Locked means borrowed: release leaves the pointer and size in place, and the destructor does
    // not touch the caller's numbers.
    kiv_vars v(1002, numbers, 2, true);
    v.release();
    EXPECT_EQ(v.pInt, numbers);
    EXPECT_EQ(v.size, 2);
  }
  EXPECT_EQ(numbers[1], 2);

  // For strings, a locked holder still deletes each string and nulls its slot in the caller's
  // array, while the array itself survives.
  char* strings[2] = {common::strdup("a"), nullptr};
  { kiv_vars v(1007, strings, 2, true); }
  // The strings went with the holder, the array stayed.
  EXPECT_EQ(strings[0], nullptr);
}

TEST(KivVars, AllocOnABorrowedArrayGivesAnOwnOne) {
  int32_t numbers[1] = {7};
  kiv_vars v(1002, numbers, 1, true);
  // alloc on a borrowed array replaces it with a new, zeroed, owned one and clears lock. The
  // caller's 7 is untouched.
  v.alloc(1);
  EXPECT_NE(v.pInt, numbers);
  EXPECT_FALSE(v.lock);
  EXPECT_EQ(v.pInt[0], 0);
  EXPECT_EQ(numbers[0], 7);
}

TEST(DpeVars, ElementSizes) {
  struct Row {
    int type;
    int size;
  };
  // Codes 0 and 18 have size 0. Codes 9 and 10 follow time_t. Codes 16 and 17 are pointer-sized
  // texts.
  const Row rows[] = {
      {0, 0},
      {1, 1},
      {2, 1},
      {3, 4},
      {4, 4},
      {5, 4},
      {6, 4},
      {7, 8},
      {8, 8},
      {9, sizeof(time_t)},
      {10, sizeof(time_t)},
      {11, 8},
      {12, 8},
      {13, 8},
      {14, 1},
      {15, 1},
      {16, sizeof(char*)},
      {17, sizeof(char*)},
      {18, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    EXPECT_EQ(dpe_vars::sizeof_type(row.type), row.size);
  }
}

TEST(DpeVars, TextHoldersOwnTheirStrings) {
  dpe_vars v;
  EXPECT_EQ(v.type, 0);
  v.alloc(17, 2);
  v.pText[0] = common::strdup("a");
  v.pText[1] = common::strdup("b");
  // Reallocating from text type 17 to type 8 frees both texts and yields a zeroed double.
  v.alloc(8, 1);
  EXPECT_EQ(v.type, 8);
  EXPECT_EQ(v.pFloat[0], 0.0);

  char* texts[1] = {common::strdup("x")};
  { dpe_vars borrowed(16, texts, 1, true); }
  EXPECT_EQ(texts[0], nullptr);
}

// The members nothing in the system relies on, in their plain reading: a
// holder's bytes, taking an array or none, letting go of one, type names.
TEST(ValueHolders, AttachClearTotalAndTypeNames) {
  struct Case {
    const char* name;
    std::function<void()> check;
  };
  const std::vector<Case> cases = {
      {"total counts the bytes held",
       [] {
         kiv_vars v;
         v.alloc(1002, 3);
         // Three type-1002 elements of 4 bytes give 12. Below, two doubles give 16. A size with no
         // array counts as 0 bytes.
         EXPECT_EQ(v.total(), 12);
         v.release();
         EXPECT_EQ(v.total(), 0);
         double values[2] = {1.0, 2.0};
         const dpe_vars d(8, values, 2, true);
         EXPECT_EQ(d.total(), 16);
         const kiv_vars sizedOnly(1004, nullptr, 3, false);
         EXPECT_EQ(sizedOnly.total(), 0);
       }},
      {"attach of a type releases and leaves the holder empty",
       [] {
         kiv_vars v;
         v.alloc(1007, 1);
         v.pStr[0] = common::strdup("a");
         // attach(type, lock) releases the current contents, freeing the string, then sets type
         // and lock and leaves no array.
         v.attach(1002, true);
         EXPECT_EQ(v.type, 1002);
         EXPECT_EQ(v.pVoid, nullptr);
         EXPECT_EQ(v.size, 0);
         EXPECT_TRUE(v.lock);
         dpe_vars d(16, true);
         EXPECT_TRUE(d.lock);
         d.alloc(1);
         d.attach(3, true);
         EXPECT_EQ(d.type, 3);
         EXPECT_EQ(d.pVoid, nullptr);
         EXPECT_TRUE(d.lock);
       }},
      {"attach of a holder borrows with lock and takes over without",
       [] {
         kiv_vars owner;
         owner.alloc(1004, 2);
         owner.pDouble[1] = 2.5;
         kiv_vars borrower;
         // With lock the borrower shares the owner's array. Without lock, taker takes it over and
         // empties owner. Attaching a holder to itself keeps its data.
         borrower.attach(owner, true);
         EXPECT_EQ(borrower.type, 1004);
         EXPECT_EQ(borrower.pDouble, owner.pDouble);
         EXPECT_EQ(borrower.size, 2);
         kiv_vars taker;
         taker.attach(owner, false);
         EXPECT_EQ(taker.pDouble, borrower.pDouble);
         EXPECT_FALSE(taker.lock);
         EXPECT_EQ(owner.pVoid, nullptr);
         EXPECT_EQ(owner.size, 0);
         taker.attach(taker, false);
         EXPECT_EQ(taker.pDouble[1], 2.5);
       }},
      {"attach without lock of a borrowing holder borrows as well",
       [] {
         int32_t numbers[2] = {4, 5};
         kiv_vars borrowing(1002, numbers, 2, true);
         kiv_vars taker;
         // Taking over from a borrowing holder stays borrowed: lock is passed on, and the source
         // is emptied.
         taker.attach(borrowing, false);
         EXPECT_EQ(taker.pInt, numbers);
         EXPECT_TRUE(taker.lock);
         EXPECT_EQ(borrowing.pVoid, nullptr);
       }},
      {"attach of an array takes the fields",
       [] {
         int32_t numbers[2] = {4, 5};
         dpe_vars d;
         d.alloc(8, 3);
         // attach(type, array, count, lock) sets all four fields. Attaching a holder's own array
         // without lock keeps the values rather than freeing them.
         d.attach(4, numbers, 2, true);
         EXPECT_EQ(d.type, 4);
         EXPECT_EQ(d.pInt, numbers);
         EXPECT_EQ(d.size, 2);
         EXPECT_TRUE(d.lock);
         d.alloc(7, 2);
         d.pFloat[1] = 0.5;
         d.attach(8, d.pVoid, 2, false);
         EXPECT_EQ(d.pFloat[1], 0.5) << "its own array stays";
       }},
      {"clear lets go of a borrowed text array",
       [] {
         char* texts[1] = {common::strdup("kept")};
         {
           dpe_vars d(16, texts, 1, true);
           // clear drops the pointer without freeing the texts and clears lock, so the caller's
           // string is still "kept".
           d.clear();
           EXPECT_EQ(d.pVoid, nullptr);
           EXPECT_EQ(d.size, 0);
           EXPECT_FALSE(d.lock);
         }
         EXPECT_STREQ(texts[0], "kept");
         kiv_vars v(1007, texts, 1, true);
         v.clear();
         EXPECT_EQ(v.pVoid, nullptr);
         // No holder freed this string, so the test deletes it itself.
         delete[] texts[0];
       }},
      {"type names are those of texts",
       [] {
         kiv_vars v(1002, nullptr, 0, false);
         // Type 1002 answers only to "long". Type 1001 counts as a time for "longlong" and
         // "longlongnano". Type 1004 counts as a time for "double". A null name is never a match.
         EXPECT_TRUE(v.isType("long"));
         EXPECT_FALSE(v.isType("int"));
         EXPECT_FALSE(v.isType("short"));
         EXPECT_FALSE(v.isType(nullptr));
         EXPECT_FALSE(v.isTime("long"));
         v.type = 1001;
         EXPECT_TRUE(v.isTime("longlong"));
         EXPECT_TRUE(v.isTime("longlongnano"));
         EXPECT_FALSE(v.isTime("double"));
         v.type = 1004;
         EXPECT_TRUE(v.isTime("double"));
         EXPECT_FALSE(v.isTime(nullptr));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

}  // namespace
