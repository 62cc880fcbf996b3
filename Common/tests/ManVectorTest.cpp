/*
 * Checks the two vector templates. ivector holds values and signals a bad position by throwing an
 * int. pvector holds pointers and deletes each one as it leaves. The OwningVector fixture fills
 * pvectors with Tracked elements tied to its deleted list. Each test then compares that list, read
 * as the ids of deleted elements in deletion order, with the ids still held.
 */
#include "ManVector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "CharString.hxx"
#include "Tracked.h"

namespace {

class OwningVector : public ::testing::Test {
 protected:
  // An owning vector of elements 0 ... n - 1.
  void fill(pvector<Tracked*>& vector, int n) {
    // Ids equal the starting positions, so an expected list such as {0, 2} names which positions
    // survived.
    for (int i = 0; i < n; ++i) vector.add(new Tracked(deleted, i));
  }
  std::vector<int> ids(const pvector<Tracked*>& vector) {
    std::vector<int> out;
    for (Tracked* element : vector) out.push_back(element->id());
    return out;
  }

  // Ids land here in the order their elements are deleted.
  std::vector<int> deleted;
};

TEST(ivector, PositionsOutsideTheVectorThrowZero) {
  ivector<int> vector;
  for (int value : {10, 11, 12}) vector.add(value);
  EXPECT_EQ(vector.get(2), 12);
  // Both -1 and len() lie one step outside the vector, and a failed set must leave the length at
  // 3.
  for (int pos : {-1, 3}) {
    SCOPED_TRACE(pos);
    EXPECT_THROW(vector.get(pos), int);
    EXPECT_THROW(vector.set(99, pos), int);
  }
  EXPECT_EQ(vector.len(), 3);
}

TEST(ivector, FirstTakesElementZeroOut) {
  ivector<int> vector;
  EXPECT_THROW(vector.first(), int);
  EXPECT_EQ(vector.len(), 0);
  vector.add(1);
  vector.add(2);
  EXPECT_EQ(vector.first(), 1);
  ASSERT_EQ(vector.len(), 1);
  EXPECT_EQ(vector.get(0), 2);
}

TEST(ivector, SearchesByTheElementEquality) {
  char text[] = "a";
  char sameText[] = "a";
  ivector<char*> pointers;
  pointers.add(text);
  // Pointers compare by address: sameText holds the same characters in another array, so it is not
  // found.
  EXPECT_EQ(pointers.n_value(text), 0);
  EXPECT_EQ(pointers.n_value(sameText), -1);

  ivector<CharString> texts;
  texts.add("x");
  texts.add("yz");
  EXPECT_EQ(texts.n_value(CharString("yz")), 1);
  EXPECT_EQ(texts.n_value(CharString("y")), -1);

  ivector<bool> flags;
  flags.add(false);
  flags.set(true, 0);
  EXPECT_EQ(flags.n_value(true), 0);
}

// Unlike get and set, rm with a position outside the vector neither throws nor deletes, and a
// count past the end stops at the last element.
TEST_F(OwningVector, RemovalsReleaseOnlyWhatLeaves) {
  struct Case {
    const char* name;
    void (*remove)(pvector<Tracked*>&);
    std::vector<int> deleted;
    std::vector<int> left;
  };
  const Case cases[] = {
      {"one position", [](pvector<Tracked*>& v) { v.rm(1); }, {1}, {0, 2}},
      {"position outside", [](pvector<Tracked*>& v) { v.rm(5); }, {}, {0, 1, 2}},
      {"negative position", [](pvector<Tracked*>& v) { v.rm(-1); }, {}, {0, 1, 2}},
      {"count beyond the end", [](pvector<Tracked*>& v) { v.rm(1, 10); }, {1, 2}, {0}},
      {"count 0", [](pvector<Tracked*>& v) { v.rm(0, 0); }, {}, {0, 1, 2}},
      {"all", [](pvector<Tracked*>& v) { v.rm(); }, {0, 1, 2}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case's vector is destroyed at the end of its iteration, after the clear below,
    // and its remaining ids land here.
    deleted.clear();
    pvector<Tracked*> vector;
    fill(vector, 3);
    c.remove(vector);
    EXPECT_EQ(deleted, c.deleted);
    EXPECT_EQ(ids(vector), c.left);
    deleted.clear();
  }
}

TEST_F(OwningVector, ClearAndFirstTakeOutWithoutDeleting) {
  pvector<Tracked*> vector;
  fill(vector, 3);
  // first hands element 0 back undeleted; kept copies the other pointers before clear forgets
  // them, so the test deletes all three itself.
  Tracked* first = vector.first();
  std::vector<Tracked*> kept(vector.begin(), vector.end());
  vector.clear();
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(vector.len(), 0);
  delete first;
  for (Tracked* element : kept) delete element;
}

TEST_F(OwningVector, DestructionDeletesEachElementOnceInIndexOrder) {
  {
    pvector<Tracked*> vector;
    fill(vector, 3);
  }
  EXPECT_EQ(deleted, (std::vector<int>{0, 1, 2}));
}

TEST_F(OwningVector, LockedOrNonOwningVectorsDeleteNothing) {
  std::vector<Tracked*> elements;
  {
    pvector<Tracked*> locked;
    pvector<Tracked*> borrowing(false);
    fill(locked, 2);
    // After lock the vector deletes nothing on destruction; borrowing, built with false, owns
    // nothing, so even its rm(0) leaves element 0 alive.
    locked.lock();
    for (Tracked* element : locked) borrowing.add(element);
    borrowing.rm(0);
    elements.assign(locked.begin(), locked.end());
  }
  EXPECT_TRUE(deleted.empty());
  for (Tracked* element : elements) delete element;
}

TEST_F(OwningVector, SetDeletesTheReplacedElement) {
  pvector<Tracked*> vector;
  fill(vector, 3);
  vector.set(new Tracked(deleted, 7), 1);
  EXPECT_EQ(deleted, (std::vector<int>{1}));
  EXPECT_EQ(ids(vector), (std::vector<int>{0, 7, 2}));

  Tracked* spare = new Tracked(deleted, 8);
  // The failed set at 9 throws before touching anything: the old elements stay, and spare still
  // belongs to the test.
  EXPECT_THROW(vector.set(spare, 9), int);
  EXPECT_EQ(deleted, (std::vector<int>{1}));
  delete spare;
}

TEST_F(OwningVector, SetOfAnElementOntoItselfKeepsIt) {
  pvector<Tracked*> vector;
  fill(vector, 2);
  // Deleting the old element here would leave position 1 pointing at freed memory.
  vector.set(vector.get(1), 1);
  EXPECT_TRUE(deleted.empty());
  EXPECT_EQ(vector.get(1)->id(), 1);
}

TEST(pvector, TextsAreDeletedAsArraysAndCompareByContent) {
  pvector<char*> texts;
  for (const char* text : {"one", "two"}) {
    const size_t size = std::strlen(text) + 1;
    char* copy = new char[size];
    std::memcpy(copy, text, size);
    texts.add(copy);
  }
  texts.add(nullptr);
  char two[] = "two";
  // Unlike ivector<char*>, the search compares characters, so the separate array two is found at
  // 1, and a null entry is found by nullptr.
  EXPECT_EQ(texts.n_value(two), 1);
  EXPECT_EQ(texts.n_value(nullptr), 2);
  char absent[] = "three";
  EXPECT_EQ(texts.n_value(absent), -1);
  texts.rm(0);
  EXPECT_EQ(texts.len(), 2);
}

}  // namespace
