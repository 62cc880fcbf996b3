/*
 * Implements kivSet as a plain array of pointers searched linearly, so add, remove and contains
 * each take time in proportion to the size. Capacity grows in steps of the granularity. Every
 * reallocation builds the new array before it releases the old one, so a failed allocation leaves
 * the set unchanged.
 */
#include "kivSet.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

namespace {
const int DEFAULT_GRANULARITY = 32;
}

kivSet::kivSet() : numElements(0), maxElements(0), gran(0) {
  init(DEFAULT_GRANULARITY);
}

kivSet::kivSet(int n) : numElements(0), maxElements(0), gran(0) {
  init(n >= DEFAULT_GRANULARITY ? n : DEFAULT_GRANULARITY);
}

kivSet::kivSet(int n, const char* label) : numElements(0), maxElements(0), gran(0) {
  // A granularity below 1 could neither hold nor grow anything.
  init(std::max(n, 1));
  if (label != nullptr) {
    msg.reset(strdup(label));
    if (!msg) throw std::bad_alloc();
  }
}

kivSet::~kivSet() = default;

void kivSet::init(int g) {
  elements.reset(new void*[g]);
  gran = g;
  maxElements = g;
}

void kivSet::reallocate(int capacity) {
  std::unique_ptr<void*[]> larger(new void*[capacity]);
  std::copy(elements.get(), elements.get() + numElements, larger.get());
  elements = std::move(larger);
  maxElements = capacity;
}

void kivSet::grow() {
  // Refuses any growth that would push the capacity past INT_MAX. Otherwise, with granularity 32,
  // the capacity goes 32, 64, 96 and so on.
  if (maxElements > INT_MAX - gran) throw std::bad_alloc();
  reallocate(maxElements + gran);
}

int kivSet::indexOf(void* elem) const {
  for (int i = 0; i < numElements; ++i) {
    if (elements[i] == elem) return i;
  }
  return -1;
}

void kivSet::add(void* elem) {
  if (indexOf(elem) >= 0) return;
  if (numElements == maxElements) grow();
  elements[numElements++] = elem;
}

void kivSet::remove(void* elem) {
  const int index = indexOf(elem);
  if (index < 0) return;
  // Shifts the later pointers down one slot so that insertion order holds; removing b from a, b, c
  // leaves a, c.
  std::copy(elements.get() + index + 1, elements.get() + numElements, elements.get() + index);
  --numElements;
}

void kivSet::trim() {
  // With 5 elements and granularity 32 this gives 32 slots; with 70 elements it gives 70.
  reallocate(std::max(numElements, gran));
}

void kivSet::clear() {
  elements.reset(new void*[gran]);
  numElements = 0;
  maxElements = gran;
}

bool kivSet::contains(void* elem) const {
  return indexOf(elem) >= 0;
}

void kivSet::swapContents(kivSet& other) noexcept {
  std::swap(elements, other.elements);
  std::swap(numElements, other.numElements);
  std::swap(maxElements, other.maxElements);
  std::swap(gran, other.gran);
  std::swap(msg, other.msg);
}
