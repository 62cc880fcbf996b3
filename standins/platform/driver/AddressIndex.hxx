// The stand-in framework's look-up by address text: each address's entries in the
// order they were added, so that a large installation finds them without a scan.
#pragma once

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

template <class T>
class AddressIndex {
 public:
  void add(const std::string& address, T entry) { entries_[address].push_back(entry); }

  // Takes out one entry added under `address`; the address goes with its last entry.
  void remove(const std::string& address, T entry) {
    const auto listed = entries_.find(address);
    if (listed == entries_.end()) return;
    std::vector<T>& same = listed->second;
    const auto found = std::find(same.begin(), same.end(), entry);
    if (found != same.end()) same.erase(found);
    if (same.empty()) entries_.erase(listed);
  }

  // The entries of `address`, oldest first; null when there is none.
  const std::vector<T>* find(const std::string& address) const {
    const auto listed = entries_.find(address);
    return listed != entries_.end() ? &listed->second : nullptr;
  }

 private:
  std::unordered_map<std::string, std::vector<T>> entries_;
};
