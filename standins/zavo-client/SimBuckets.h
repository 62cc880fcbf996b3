#ifndef ZAVO_CLIENT_SIMBUCKETS_H
#define ZAVO_CLIENT_SIMBUCKETS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// Items by instant: one bucket per instant, taken in the order of the instants and, within one,
// of adding (or of `orderFirst`). Adding and taking cost a look-up among the instants pending, however many
// items wait. A bucket is kept with its storage for later instants when it empties, so that items flowing at
// a steady rate allocate nothing: a large allocation makes the allocator gather all the small blocks freed
// since, a pause of some hundred milliseconds after a million deliveries. No lock.
template <class Item>
class SimBuckets {
 public:
  void add(int64_t ms, Item item) {
    auto it = m_Buckets.find(ms);
    if (it == m_Buckets.end()) it = place(ms);
    it->second.items.push_back(std::move(item));
  }

  bool empty() const { return m_Buckets.empty(); }
  // The instant of the earliest item; not when empty.
  int64_t firstMs() const { return m_Buckets.begin()->first; }
  // Takes the earliest item; not when empty.
  Item takeFirst() {
    Bucket& bucket = m_Buckets.begin()->second;
    Item item = std::move(bucket.items[bucket.next++]);
    if (bucket.next == bucket.items.size()) keep(m_Buckets.extract(m_Buckets.begin()));
    return item;
  }

  // Puts the items of the earliest instant not yet taken in the order of `less`, unless they are
  // in it already (so mostly at the cost of a look); not when empty.
  template <class Less>
  void orderFirst(Less less) {
    Bucket& bucket = m_Buckets.begin()->second;
    const auto from = bucket.items.begin() + static_cast<std::ptrdiff_t>(bucket.next);
    if (!std::is_sorted(from, bucket.items.end(), less)) std::sort(from, bucket.items.end(), less);
  }

  // Takes over every item of `other`.
  void merge(SimBuckets&& other) {
    if (m_Buckets.empty()) {
      m_Buckets = std::move(other.m_Buckets);
    } else {
      for (auto& [ms, bucket] : other.m_Buckets) {
        for (size_t i = bucket.next; i < bucket.items.size(); ++i) add(ms, std::move(bucket.items[i]));
      }
    }
    other.m_Buckets.clear();
  }

  void clear() {
    m_Buckets.clear();
    m_Spares.clear();
  }

 private:
  struct Bucket {
    std::vector<Item> items;
    size_t next = 0;  // the first not taken
  };
  using Buckets = std::map<int64_t, Bucket>;
  // Emptied buckets kept at most, with their storage: a chunk of properties stepping at a few
  // instants each empties as many buckets as it fills at later ones, and a bucket that grows
  // anew makes large allocations, each of which has the allocator gather its small free blocks.
  static constexpr size_t kSpares = 1024;

  typename Buckets::iterator place(int64_t ms) {
    if (m_Spares.empty()) return m_Buckets.emplace(ms, Bucket{}).first;
    typename Buckets::node_type node = std::move(m_Spares.back());
    m_Spares.pop_back();
    node.key() = ms;
    return m_Buckets.insert(std::move(node)).position;
  }

  void keep(typename Buckets::node_type&& node) {
    if (m_Spares.size() == kSpares) return;
    node.mapped().items.clear();
    node.mapped().next = 0;
    m_Spares.push_back(std::move(node));
  }

  Buckets m_Buckets;
  std::vector<typename Buckets::node_type> m_Spares;
};

#endif
