// The stand-in framework's look-up by address text: each address's entries in the
// order they were added, so that a large installation finds them without a scan. The
// first entry of an address is kept in its slot, as an address mostly has one: a slot
// is one allocation.
#pragma once

#include <string>
#include <unordered_map>

#include "OneOrMore.hxx"

template <class T>
class AddressIndex {
 public:
  // Room for that many addresses, so that adding them does not rehash.
  void reserve(size_t addresses) { entries_.reserve(addresses); }

  void add(const std::string& address, T entry) {
    const auto [listed, made] = entries_.try_emplace(address, entry);
    if (!made) listed->second.push_back(entry);
  }

  // Takes out one entry added under `address`; the address goes with its last entry.
  void remove(const std::string& address, T entry) {
    const auto listed = entries_.find(address);
    if (listed == entries_.end()) return;
    OneOrMore<T>& same = listed->second;
    const auto isEntry = [entry](const T& each) { return each == entry; };
    if (same.size() == 1) {
      if (isEntry(same.front())) entries_.erase(listed);
      return;
    }
    same.remove(isEntry);
  }

  // The oldest entry of `address`; null when there is none.
  const T* first(const std::string& address) const {
    const auto listed = entries_.find(address);
    return listed != entries_.end() ? &listed->second.front() : nullptr;
  }

  // Calls `visit(entry)` for the entries of `address`, oldest first; false when there is none.
  template <class Visit>
  bool visit(const std::string& address, Visit visit) const {
    const auto listed = entries_.find(address);
    if (listed == entries_.end()) return false;
    listed->second.forEach(visit);
    return true;
  }

 private:
  std::unordered_map<std::string, OneOrMore<T>> entries_;
};
