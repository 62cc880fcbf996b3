// The index of a growing list by the hashes of its keys.
#include "qelListIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// Every key hashes alike, so that every look-up meets every entry.
struct SameHash {
  size_t operator()(std::string_view) const { return 7; }
};

// Entries whose hashes meet are told apart by their keys; of equal keys the
// first entry counts, also when the later one was indexed first in its bucket.
TEST(qelListIndexTest, KeysWhoseHashesMeetAreToldApart) {
  std::vector<std::string> keys = {"b", "a"};
  auto keyAt = [&keys](int i) { return std::string_view(keys[static_cast<size_t>(i)]); };
  qelListIndex<SameHash> index;
  index.catchUp(static_cast<int>(keys.size()), 0, keyAt);
  keys.insert(keys.end(), {"a", "c", "b"});
  index.catchUp(static_cast<int>(keys.size()), 0, keyAt);
  const struct {
    const char* key;
    int position;
  } cases[] = {{"a", 1}, {"b", 0}, {"c", 3}, {"d", -1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(index.find(c.key, keyAt), c.position) << c.key;
}

}  // namespace
