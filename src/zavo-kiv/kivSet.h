#ifndef ZAVO_KIV_KIVSET_H
#define ZAVO_KIV_KIVSET_H

#include <cstdlib>
#include <memory>

// Growable set of untyped pointers, kept in insertion order. The set never
// owns what its pointers point to.
class kivSet {
 public:
  kivSet();
  // Granularity n when n is above 31, else 32.
  explicit kivSet(int n);
  // Granularity n as given (raised to 1 when it is 0 or less); the label is
  // kept only for diagnosis.
  kivSet(int n, const char* msg);
  virtual ~kivSet();

  kivSet(const kivSet&) = delete;
  kivSet& operator=(const kivSet&) = delete;

  void add(void* elem);
  void remove(void* elem);
  // Shrinks the storage to the larger of size and granularity.
  void trim();
  // Empties the set and goes back to a capacity of one granularity.
  void clear();

  // No bounds test: index must lie in 0 to size() - 1.
  void* elementAt(int index) const { return elements[index]; }
  bool contains(void* elem) const;
  bool isEmpty() const { return numElements == 0; }
  int size() const { return numElements; }

 protected:
  // Exchanges the whole contents, granularity and label included.
  void swapContents(kivSet& other) noexcept;

 private:
  friend struct kivSetTestAccess;

  struct FreeLabel {
    void operator()(char* p) const { std::free(p); }
  };

  void init(int g);
  void grow();
  void reallocate(int capacity);
  int indexOf(void* elem) const;

  std::unique_ptr<void*[]> elements;
  int numElements;
  int maxElements;
  int gran;
  std::unique_ptr<char, FreeLabel> msg;
};

#endif
