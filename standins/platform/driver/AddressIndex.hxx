// The stand-in framework's look-up by address text: each address's entries in the
// order they were added, so that a large installation finds them without a scan. The
// first entry of an address is kept in its slot, as an address mostly has one: a slot
// is one allocation.
#pragma once

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

template <class T>
class AddressIndex {
 public:
  // Room for that many addresses, so that adding them does not rehash.
  void reserve(size_t addresses) { entries_.reserve(addresses); }

  void add(const std::string& address, T entry) {
    const auto [listed, made] = entries_.try_emplace(address, Entries{entry, {}});
    if (!made) listed->second.more.push_back(entry);
  }

  // Takes out one entry added under `address`; the address goes with its last entry.
  void remove(const std::string& address, T entry) {
    const auto listed = entries_.find(address);
    if (listed == entries_.end()) return;
    Entries& same = listed->second;
    if (same.first == entry) {
      if (same.more.empty()) {
        entries_.erase(listed);
        return;
      }
      same.first = same.more.front();
      same.more.erase(same.more.begin());
      return;
    }
    const auto found = std::find(same.more.begin(), same.more.end(), entry);
    if (found != same.more.end()) same.more.erase(found);
  }

  // The oldest entry of `address`; null when there is none.
  const T* first(const std::string& address) const {
    const auto listed = entries_.find(address);
    return listed != entries_.end() ? &listed->second.first : nullptr;
  }

  // Calls `visit(entry)` for the entries of `address`, oldest first; false when there is none.
  template <class Visit>
  bool visit(const std::string& address, Visit visit) const {
    const auto listed = entries_.find(address);
    if (listed == entries_.end()) return false;
    visit(listed->second.first);
    for (const T& entry : listed->second.more) visit(entry);
    return true;
  }

 private:
  struct Entries {
    T first;
    std::vector<T> more;
  };
  std::unordered_map<std::string, Entries> entries_;
};
