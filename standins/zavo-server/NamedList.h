// The server's devices and a device's properties: kept in the order they were
// added, reached by index or by name. A name is added once; adding it again
// gives the index it already has.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

template <class T>
class NamedList {
 public:
  // The index of the object of that name (null: the empty name); a new one is
  // made by `make(name, index)` and appended.
  template <class Make>
  int add(const char* name, Make make) {
    const char* wanted = name != nullptr ? name : "";
    const size_t hash = hashOf(wanted);
    const size_t slot = slotOf(wanted, hash);
    if (!slots_.empty() && slots_[slot].index >= 0) return slots_[slot].index;
    const int at = static_cast<int>(items_.size());
    items_.push_back(make(wanted, at));
    try {
      place(hash, at);
    } catch (...) {
      items_.pop_back();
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
    if (slots_.empty()) return nullptr;
    const int index = slots_[slotOf(name, hashOf(name))].index;
    return index >= 0 ? items_[static_cast<size_t>(index)].get() : nullptr;
  }

  int size() const { return static_cast<int>(items_.size()); }

 private:
  // An index of the list under the hash of its name; -1: a free slot.
  struct Slot {
    size_t hash;
    int index;
  };

  static size_t hashOf(const char* name) { return std::hash<std::string_view>()(name); }

  // The slot holding that name, else the free slot where it would go (slots are probed one
  // after the other from the hash's own). Meaningless while there are no slots.
  size_t slotOf(const char* name, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    size_t slot = hash & mask;
    while (!slots_.empty() && slots_[slot].index >= 0) {
      const Slot& taken = slots_[slot];
      if (taken.hash == hash && std::strcmp(items_[static_cast<size_t>(taken.index)]->name(), name) == 0)
        break;
      slot = (slot + 1) & mask;
    }
    return slot;
  }

  // Enters a new name; at most three slots in four are taken.
  void place(size_t hash, int index) {
    if (items_.size() * 4 > slots_.size() * 3) {
      std::vector<Slot> grown(slots_.empty() ? 16 : 2 * slots_.size(), Slot{0, -1});
      const size_t mask = grown.size() - 1;
      for (const Slot& taken : slots_) {
        if (taken.index < 0) continue;
        size_t slot = taken.hash & mask;
        while (grown[slot].index >= 0) slot = (slot + 1) & mask;
        grown[slot] = taken;
      }
      slots_.swap(grown);
    }
    const size_t mask = slots_.size() - 1;
    size_t slot = hash & mask;
    while (slots_[slot].index >= 0) slot = (slot + 1) & mask;
    slots_[slot] = Slot{hash, index};
  }

  std::vector<std::unique_ptr<T>> items_;
  std::vector<Slot> slots_;  // a power of two of them
};
