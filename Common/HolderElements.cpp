/*
 * Creates, sizes and frees the typed element arrays behind the value holders, picking the C++ type
 * for a HolderElement through visit, so each array is made with new[] and freed with delete[] of
 * the same type. The holders pass their own pointer, size and lock fields by reference to
 * allocElements, releaseElements and attachElements, which update them in place.
 */
#include "HolderElements.h"

#include <ctime>
#include <type_traits>

#include "kivDataEntry.h"

namespace {

// Calls f with a null pointer of the element's C++ type.
template <class F>
void visit(HolderElement element, F&& f) {
  // The lambda uses only the pointer's type, never its value; None calls nothing, so callers keep
  // their starting values, a size of 0 or a null array.
  switch (element) {
    case HolderElement::Bool:
      f(static_cast<bool*>(nullptr));
      break;
    case HolderElement::Byte:
      f(static_cast<signed char*>(nullptr));
      break;
    case HolderElement::Char:
      f(static_cast<char*>(nullptr));
      break;
    case HolderElement::Short:
      f(static_cast<int16_t*>(nullptr));
      break;
    case HolderElement::Int:
      f(static_cast<int32_t*>(nullptr));
      break;
    case HolderElement::UInt:
      f(static_cast<uint32_t*>(nullptr));
      break;
    case HolderElement::LongLong:
      f(static_cast<longlong*>(nullptr));
      break;
    case HolderElement::Float:
      f(static_cast<float*>(nullptr));
      break;
    case HolderElement::Double:
      f(static_cast<double*>(nullptr));
      break;
    case HolderElement::Time:
      f(static_cast<time_t*>(nullptr));
      break;
    case HolderElement::String:
      f(static_cast<char**>(nullptr));
      break;
    case HolderElement::None:
      break;
  }
}

// Frees the array itself; the strings of a String array are not touched.
void deleteElements(HolderElement element, void* elements) noexcept {
  visit(element, [elements](auto typed) {
    using T = std::remove_pointer_t<decltype(typed)>;
    delete[] static_cast<T*>(elements);
  });
}

}  // namespace

size_t elementSize(HolderElement element) {
  size_t size = 0;
  // String gives sizeof(char*), for example 8 on a 64-bit build, not the length of any text.
  visit(element, [&size](auto typed) { size = sizeof(*typed); });
  return size;
}

void* newElements(HolderElement element, int32_t n) {
  void* elements = nullptr;
  if (n < 1) return elements;
  visit(element, [&elements, n](auto typed) {
    using T = std::remove_pointer_t<decltype(typed)>;
    elements = new T[n]();
  });
  return elements;
}

void releaseElements(HolderElement element, void*& elements, int32_t& size, bool lock) noexcept {
  if (elements == nullptr) return;
  // Strings are freed even in a borrowed array, because the holder always owns its strings.
  if (element == HolderElement::String) {
    char** strings = static_cast<char**>(elements);
    for (int32_t i = 0; i < size; ++i) {
      delete[] strings[i];
      strings[i] = nullptr;
    }
  }
  if (lock) return;
  deleteElements(element, elements);
  elements = nullptr;
  size = 0;
}

void allocElements(HolderElement held, HolderElement element, int32_t n, void*& elements, int32_t& size,
                   bool& lock) {
  // The new array is made before the old one is released, so if new[] throws, the holder keeps
  // what it had.
  void* fresh = newElements(element, n);
  releaseElements(held, elements, size, lock);
  elements = fresh;
  size = n < 1 ? 0 : n;
  lock = false;
}

void attachElements(HolderElement held, void*& elements, int32_t& size, bool& lock, void* values, int32_t n,
                    bool newLock) noexcept {
  // Attaching the array already held must not free it, because that same array becomes the result.
  if (values != elements) releaseElements(held, elements, size, lock);
  elements = values;
  size = n;
  lock = newLock;
}
