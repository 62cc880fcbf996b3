/*
 * Tests the mapper containers: imapper keeps pairs in insertion order with duplicate keys and
 * copies its keys, pmapper deletes the pointers it owns when they leave, and imapper2 and pmapper2
 * keep one entry per key in byte order. Tracked records its id in a shared vector when deleted,
 * showing when and in what order values are destroyed.
 */
#include "ManMapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Tracked.h"

namespace {

TEST(imapper, KeepsInsertionOrderAndDuplicateKeys) {
  imapper<int> map;
  map.add("a", 1);
  map.add("b", 2);
  map.add("a", 3);
  EXPECT_EQ(map.n_key("a"), 0);
  EXPECT_EQ(map.get("a"), 1);
  // rm takes a position; removing the first "a" lets n_key find the later one, now at position 1.
  map.rm(map.n_key("a"));
  EXPECT_EQ(map.n_key("a"), 1);
  EXPECT_EQ(map.get("a"), 3);
  EXPECT_STREQ(map.key(0), "b");
}

// Each add moves the storage once it is full: the position returned must be
// the pair's place in the storage after the move.
TEST(imapper, AddReturnsThePairsPositionWhileTheStorageGrows) {
  imapper<int> map;
  for (int i = 0; i < 64; ++i) {
    const std::string key = "k" + std::to_string(i);
    ASSERT_EQ(map.add(key.c_str(), i), i);
  }
  // The third argument places the pair, and add must return that place.
  EXPECT_EQ(map.add("front", -1, 0), 0);
  EXPECT_EQ(map.add("middle", -2, 30), 30);
  EXPECT_STREQ(map.key(30), "middle");
}

TEST(imapper, AbsenceAndBadPositions) {
  imapper<int> map;
  map.add("a", 1);
  EXPECT_EQ(map.n_key("z"), -1);
  EXPECT_THROW(map.get("z"), int);
  for (int pos : {-1, 1}) {
    SCOPED_TRACE(pos);
    EXPECT_THROW(map.get(pos), int);
    EXPECT_THROW(map.key(pos), int);
    // A bad position neither throws nor removes anything, as the length check after the loop
    // shows.
    map.rm(pos);
  }
  EXPECT_EQ(map.len(), 1);
}

TEST(imapper, KeysAreCopiesAndNullIsTheEmptyText) {
  imapper<int> map;
  std::string key = "name";
  map.add(key.c_str(), 1);
  key[0] = 'x';
  EXPECT_EQ(map.get("name"), 1);
  // A null key is stored as the empty text and found by "" or by null.
  map.add(nullptr, 2);
  EXPECT_EQ(map.get(""), 2);
  EXPECT_EQ(map.n_key(nullptr), 1);
}

TEST(pmapper, DeletesValuesThatLeaveWhileOwning) {
  std::vector<int> deleted;
  {
    pmapper<Tracked*> map;
    for (int id : {0, 1, 2}) map.add(std::to_string(id).c_str(), new Tracked(deleted, id));
    map.rm(1);
    EXPECT_EQ(deleted, (std::vector<int>{1}));
  }
  // Leaving the scope deletes the values that remain, 0 then 2.
  EXPECT_EQ(deleted, (std::vector<int>{1, 0, 2}));

  deleted.clear();
  Tracked borrowed(deleted, 9);
  {
    // Built with false the map borrows its values and deletes none of them.
    pmapper<Tracked*> map(false);
    map.add("x", &borrowed);
  }
  EXPECT_TRUE(deleted.empty());
}

TEST(imapper2, OrdersByBytesAndFindsExactKeys) {
  std::vector<int> deleted;
  {
    pmapper2<Tracked*> map;
    map.add("b", new Tracked(deleted, 'b'));
    map.add("B", new Tracked(deleted, 'B'));
    map.add("a", new Tracked(deleted, 'a'));
    EXPECT_EQ(map.get("B")->id(), 'B');
    EXPECT_THROW(map.get("c"), int);
    EXPECT_EQ(map.len(), 3);
  }
  // Deletion order B, a, b is the byte order of the keys, 'B' sorting before lower case.
  EXPECT_EQ(deleted, (std::vector<int>{'B', 'a', 'b'}));
}

TEST(imapper2, AddingAPresentKeyKeepsTheEntry) {
  imapper2<int> map;
  map.add("k", 1);
  map.add("k", 2);
  EXPECT_EQ(map.len(), 1);
  EXPECT_EQ(map.get("k"), 1);
  map.add(nullptr, 3);
  EXPECT_EQ(map.get(""), 3);
}

TEST(pmapper2, RemovingAKeyDeletesItsValue) {
  std::vector<int> deleted;
  pmapper2<Tracked*> map;
  map.add("a", new Tracked(deleted, 1));
  map.add("b", new Tracked(deleted, 2));
  map.rm("zz");
  map.rm("a");
  EXPECT_EQ(deleted, (std::vector<int>{1}));
  EXPECT_THROW(map.get("a"), int);
  // After lock, rm() with no key deletes no value, so the test deletes kept itself.
  map.lock();
  Tracked* kept = map.get("b");
  map.rm();
  EXPECT_EQ(deleted, (std::vector<int>{1}));
  delete kept;
}

}  // namespace
