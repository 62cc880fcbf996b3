// The server's devices and a device's properties: kept in the order they were
// added, reached by index or by name. A name is added once; adding it again
// gives the index it already has.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

template <class T>
class NamedList {
 public:
  // The index of the object of that name (null: the empty name); a new one is
  // made by `make(name, index)` and appended.
  template <class Make>
  int add(const char* name, Make make) {
    const char* wanted = name != nullptr ? name : "";
    const int at = static_cast<int>(items_.size());
    const auto [entry, isNew] = index_.try_emplace(wanted, at);
    if (!isNew) return entry->second;
    try {
      items_.push_back(make(wanted, at));
    } catch (...) {
      index_.erase(entry);
      throw;
    }
    return at;
  }

  // A bad index throws the integer 0.
  T* at(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= items_.size()) throw 0;
    return items_[static_cast<size_t>(index)].get();
  }

  // Null when there is none of that name.
  T* find(const char* name) const {
    const auto found = index_.find(name);
    return found != index_.end() ? items_[static_cast<size_t>(found->second)].get() : nullptr;
  }

  int size() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<std::unique_ptr<T>> items_;
  std::unordered_map<std::string, int> index_;
};
