#ifndef COMMON_MANVECTOR_H
#define COMMON_MANVECTOR_H

#include <cstring>
#include <type_traits>
#include <vector>

// Growable arrays of the toolkit. Positional access tests the bounds and
// throws the integer 0 on a bad position; searches give -1 for absence.
// Everything that takes an element out with release passes a copy of it to
// the virtual hook `destruct`; `clear` and `first` take out without release.
template <class T>
class ivector : public std::vector<T> {
 public:
  ivector() = default;
  ivector(const ivector&) = delete;
  ivector& operator=(const ivector&) = delete;
  virtual ~ivector() { rm(); }

  int len() const { return static_cast<int>(this->size()); }

  // Position -1 appends; 0 ... len inserts there. Returns the element's position.
  int add(const T& element, int pos = -1) {
    if (pos == -1) {
      this->push_back(element);
      return len() - 1;
    }
    if (pos < 0 || pos > len()) throw 0;
    this->insert(this->begin() + pos, element);
    return pos;
  }

  T get(int pos) const {
    if (pos < 0 || pos >= len()) throw 0;
    return (*this)[pos];
  }

  // Takes element 0 out; the caller receives it, so it is not released.
  T first() {
    T element = get(0);
    this->erase(this->begin());
    return element;
  }

  // The new element is in place before the old one is released, so storing
  // an owned element onto itself keeps it.
  void set(const T& element, int pos) {
    T old = get(pos);
    (*this)[pos] = element;
    if (!sameObject(old, element)) destruct(old);
  }

  void rm(int pos) {
    if (pos < 0 || pos >= len()) return;
    T element = get(pos);
    destruct(element);
    this->erase(this->begin() + pos);
  }

  // Releases min(sz, len - pos) elements in index order, then drops their slots.
  void rm(int pos, int sz) {
    const int count = removable(pos, sz);
    for (int i = pos; i < pos + count; ++i) {
      T element = get(i);
      destruct(element);
    }
    dropSlots(pos, count);
  }

  void rm() { rm(0, len()); }

  void clear(int pos) {
    if (pos < 0 || pos >= len()) return;
    this->erase(this->begin() + pos);
  }

  void clear(int pos, int sz) { dropSlots(pos, removable(pos, sz)); }

  void clear() { clear(0, len()); }

  int n_value(const T& element) const {
    try {
      for (int i = 0; i < len(); ++i) {
        if (eq((*this)[i], element)) return i;
      }
    } catch (...) {
      // A failing comparison counts as not found.
    }
    return -1;
  }

  // Element equality of the searches.
  virtual bool eq(const T& a, const T& b) const { return a == b; }

 protected:
  virtual void destruct(T&) {}

 private:
  static bool sameObject(const T& a, const T& b) {
    if constexpr (std::is_pointer_v<T>) {
      return a == b;
    } else {
      return false;
    }
  }

  int removable(int pos, int sz) const {
    if (pos < 0 || pos > len() || sz <= 0) return 0;
    return sz < len() - pos ? sz : len() - pos;
  }

  void dropSlots(int pos, int count) {
    if (count > 0) this->erase(this->begin() + pos, this->begin() + pos + count);
  }
};

// Deletes an element that an owning container releases; texts are arrays.
template <class T>
void deleteOwned(T* element) {
  delete element;
}
inline void deleteOwned(char* text) {
  delete[] text;
}

// An owning container: deletes each element that leaves it with release
// while its flag is set (from construction unless told otherwise); `lock`
// clears the flag for good.
template <class Container, class P>
class ManOwning : public Container {
 public:
  explicit ManOwning(bool access = true) : m_accFull(access) {}
  ~ManOwning() override { this->rm(); }

  void lock() { m_accFull = false; }

 protected:
  void destruct(P& element) override {
    if (!m_accFull || element == nullptr) return;
    deleteOwned(element);
    element = nullptr;
  }

 private:
  bool m_accFull;
};

template <class P>
class pvector;

// A vector of pointers that deletes each element leaving it while it owns them.
template <class T>
class pvector<T*> : public ManOwning<ivector<T*>, T*> {
 public:
  using ManOwning<ivector<T*>, T*>::ManOwning;

  // Pointer identity; declared here so that texts can compare by content.
  bool eq(T* const& a, T* const& b) const override { return a == b; }
};

// Texts are equal by content.
template <>
inline bool pvector<char*>::eq(char* const& a, char* const& b) const {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

#endif
