#ifndef COMMON_MANMAPPER_H
#define COMMON_MANMAPPER_H

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "CharStringToken.h"
#include "ManVector.h"

// String-keyed maps of the toolkit. Every key is a private copy owned by the
// map and freed when its entry leaves; a null key is the empty text. Values
// leaving with release pass through the virtual hook `destruct`. A bad
// position or an absent key throws the integer 0; searches give -1.

// A private copy of a key text.
inline std::unique_ptr<char[]> copyKey(const char* key) {
  if (key == nullptr) key = "";
  const size_t length = std::strlen(key);
  std::unique_ptr<char[]> copy(new char[length + 1]);
  std::memcpy(copy.get(), key, length + 1);
  return copy;
}

// Search predicate of `imapper`: the pair whose key equals `m_key`.
template <class T>
struct str_eq {
  explicit str_eq(const char* key) : m_key(key ? key : "") {}
  bool operator()(const std::pair<char*, T>& entry) const { return std::strcmp(entry.first, m_key) == 0; }
  const char* m_key;
};

// Key order of `imapper2`: byte order, case-sensitive.
struct str_cmp {
  bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Pairs in insertion order, searched linearly; a key may be present twice.
template <class T>
class imapper : public std::vector<std::pair<char*, T>> {
 public:
  imapper() = default;
  imapper(const imapper&) = delete;
  imapper& operator=(const imapper&) = delete;
  virtual ~imapper() { rm(); }

  int len() const { return static_cast<int>(this->size()); }

  // Position -1 appends; 0 ... len inserts there. Returns the pair's position.
  int add(const char* key, const T& value, int pos = -1) {
    if (pos != -1 && (pos < 0 || pos > len())) throw 0;
    std::unique_ptr<char[]> copy = copyKey(key);
    const auto at = pos == -1 ? this->end() : this->begin() + pos;
    // The insert may move the storage: read begin() only after it.
    const auto inserted = this->insert(at, {copy.get(), value});
    copy.release();
    return static_cast<int>(inserted - this->begin());
  }

  const char* key(int pos) const { return entry(pos).first; }
  T get(int pos) const { return entry(pos).second; }

  T get(const char* key) const { return get(n_key(key)); }

  int n_key(const char* key) const {
    const auto it = std::find_if(this->begin(), this->end(), str_eq<T>(key));
    return it == this->end() ? -1 : static_cast<int>(it - this->begin());
  }

  void rm(int pos) {
    if (pos < 0 || pos >= len()) return;
    std::pair<char*, T> removed = (*this)[pos];
    delete[] removed.first;
    destruct(removed.second);
    this->erase(this->begin() + pos);
  }

  void rm() {
    for (std::pair<char*, T>& pair : *this) {
      delete[] pair.first;
      T value = pair.second;
      destruct(value);
    }
    this->std::vector<std::pair<char*, T>>::clear();
  }

 protected:
  virtual void destruct(T&) {}

 private:
  const std::pair<char*, T>& entry(int pos) const {
    if (pos < 0 || pos >= len()) throw 0;
    return (*this)[pos];
  }
};

template <class P>
class pmapper;

// An `imapper` that deletes each value leaving it while it owns them.
template <class T>
class pmapper<T*> : public ManOwning<imapper<T*>, T*> {
 public:
  using ManOwning<imapper<T*>, T*>::ManOwning;
};

// Entries ordered by key; keys are unique.
template <class T>
class imapper2 : public std::map<const char*, T, str_cmp> {
 public:
  imapper2() = default;
  imapper2(const imapper2&) = delete;
  imapper2& operator=(const imapper2&) = delete;
  virtual ~imapper2() { rm(); }

  int len() const { return static_cast<int>(this->size()); }

  // A key already present keeps its entry; the spare copy is freed.
  void add(const char* key, const T& value) {
    std::unique_ptr<char[]> copy = copyKey(key);
    if (this->try_emplace(copy.get(), value).second) copy.release();
  }

  T get(const char* key) const {
    const auto it = this->find(key ? key : "");
    if (it == this->end()) throw 0;
    return it->second;
  }

  void rm(const char* key) {
    const auto it = this->find(key ? key : "");
    if (it == this->end()) return;
    const char* storedKey = it->first;
    T value = it->second;
    this->erase(it);
    delete[] storedKey;
    destruct(value);
  }

  void rm() {
    for (auto& entry : *this) {
      delete[] entry.first;
      destruct(entry.second);
    }
    this->std::map<const char*, T, str_cmp>::clear();
  }

 protected:
  virtual void destruct(T&) {}
};

template <class P>
class pmapper2;

// An `imapper2` that deletes each value leaving it while it owns them.
template <class T>
class pmapper2<T*> : public ManOwning<imapper2<T*>, T*> {
 public:
  using ManOwning<imapper2<T*>, T*>::ManOwning;
};

#endif
