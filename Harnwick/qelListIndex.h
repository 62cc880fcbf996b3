#ifndef HARNWICK_QELLISTINDEX_H
#define HARNWICK_QELLISTINDEX_H

#include <functional>
#include <string_view>
#include <unordered_map>

// Positions of a list's entries by key, kept beside a list that entries are
// appended to: entries appended since the last look-up are indexed before it,
// and the end of an entry (counted by the caller) makes the index start
// again. Only the keys' hashes are kept, one small node per entry, no copy of
// the key; entries whose hashes meet are told apart by their keys, which
// `keyAt(i)` gives for entry i. The first entry of a key counts.
template <class Hash = std::hash<std::string_view>>
class qelListIndex {
 public:
  template <class KeyAt>
  void catchUp(int length, unsigned endsNow, KeyAt keyAt) {
    if (m_Ends != endsNow || m_Indexed > length) {
      m_Positions.clear();
      m_Indexed = 0;
      m_Ends = endsNow;
    }
    for (; m_Indexed < length; ++m_Indexed) m_Positions.emplace(Hash()(keyAt(m_Indexed)), m_Indexed);
  }

  // The first position whose key is `key`, or -1.
  template <class KeyAt>
  int find(std::string_view key, KeyAt keyAt) const {
    int found = -1;
    const auto [first, last] = m_Positions.equal_range(Hash()(key));
    for (auto it = first; it != last; ++it) {
      if ((found < 0 || it->second < found) && keyAt(it->second) == key) found = it->second;
    }
    return found;
  }

 private:
  std::unordered_multimap<size_t, int> m_Positions;
  int m_Indexed = 0;
  unsigned m_Ends = 0;
};

#endif
