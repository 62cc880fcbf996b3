#ifndef COMMON_HOLDERELEMENTS_H
#define COMMON_HOLDERELEMENTS_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The element types of the value holders' arrays. Arrays are made with a
// typed new[] and freed with the matching delete[], so that an array made by
// a kivDataEntry (or by anyone else with new[] of the element type) is freed
// as it was made.
enum class HolderElement { None, Bool, Byte, Char, Short, Int, UInt, LongLong, Float, Double, Time, String };

// The element type of a C++ type; None for the others.
template <class T>
constexpr HolderElement holderElementOf() {
  if constexpr (std::is_same_v<T, bool>) return HolderElement::Bool;
  if constexpr (std::is_same_v<T, signed char>) return HolderElement::Byte;
  if constexpr (std::is_same_v<T, char>) return HolderElement::Char;
  if constexpr (std::is_same_v<T, int16_t>) return HolderElement::Short;
  if constexpr (std::is_same_v<T, int32_t>) return HolderElement::Int;
  if constexpr (std::is_same_v<T, uint32_t>) return HolderElement::UInt;
  if constexpr (std::is_same_v<T, int64_t>) return HolderElement::LongLong;
  if constexpr (std::is_same_v<T, float>) return HolderElement::Float;
  if constexpr (std::is_same_v<T, double>) return HolderElement::Double;
  if constexpr (std::is_same_v<T, char*>) return HolderElement::String;
  return HolderElement::None;
}

// The element type of a middleware type code (kiv_vars) and of a datapoint
// type code (dpe_vars); None for codes without elements.
HolderElement kivElement(int type);
HolderElement dpeElement(int type);

size_t elementSize(HolderElement element);
// A zero-filled array of n elements; null when n < 1 or for None.
void* newElements(HolderElement element, int32_t n);
// The holders' release: the strings of a String array are freed and their
// slots nulled whatever `lock` says; the array is freed (pointer null, size 0)
// unless it is borrowed (`lock`).
void releaseElements(HolderElement element, void*& elements, int32_t& size, bool lock) noexcept;
// The holders' alloc: what the holder held (of element `held`) is released and
// n zero-filled elements of its own take its place.
void allocElements(HolderElement held, HolderElement element, int32_t n, void*& elements, int32_t& size,
                   bool& lock);

// The holders' attach: what the holder held (of element `held`) is released
// unless it is the array being attached, then the holder takes `values`, `n`
// and `newLock`.
void attachElements(HolderElement held, void*& elements, int32_t& size, bool& lock, void* values, int32_t n,
                    bool newLock) noexcept;

// A new zero-filled array on its way into a holder: freed, strings included,
// unless it is handed over.
class PendingElements {
 public:
  PendingElements(HolderElement element, int32_t n)
      : m_element(element), m_elements(newElements(element, n)), m_count(n < 1 ? 0 : n) {}
  PendingElements(const PendingElements&) = delete;
  PendingElements& operator=(const PendingElements&) = delete;
  ~PendingElements() { releaseElements(m_element, m_elements, m_count, false); }

  void* get() const { return m_elements; }
  void* handOver() {
    void* elements = m_elements;
    m_elements = nullptr;
    return elements;
  }

 private:
  HolderElement m_element;
  void* m_elements;
  int32_t m_count;
};

// The number of elements a holder has: none without an array.
inline int32_t heldCount(const void* elements, int32_t size) {
  return elements == nullptr || size < 0 ? 0 : size;
}

#endif
