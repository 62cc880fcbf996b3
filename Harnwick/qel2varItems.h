#ifndef HARNWICK_QEL2VARITEMS_H
#define HARNWICK_QEL2VARITEMS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CharString.hxx"
#include "QelNumberText.h"

// Item access of the value buffers. Items are copied byte-wise: a buffer
// gives no alignment.

// Item `subindex` of `size` bytes lies wholly within `length` bytes.
inline bool itemFits(uint16_t length, uint16_t subindex, size_t size) {
  return (size_t{subindex} + 1) * size <= length;
}

template <class T>
bool putItem(char* buffer, uint16_t length, uint16_t subindex, T item) {
  if (buffer == nullptr || !itemFits(length, subindex, sizeof(T))) return false;
  std::memcpy(buffer + size_t{subindex} * sizeof(T), &item, sizeof(T));
  return true;
}

template <class T>
bool getItem(const char* buffer, uint16_t length, uint16_t subindex, T& item) {
  if (buffer == nullptr || !itemFits(length, subindex, sizeof(T))) return false;
  std::memcpy(&item, buffer + size_t{subindex} * sizeof(T), sizeof(T));
  return true;
}

// The leading number of a text as the C library's strtod reads it in the C
// locale; 0 for a text without one or no text.
inline double textNumber(const char* text) {
  double number = 0.0;
  scanDouble(text != nullptr ? text : "", number);
  return number;
}

// A reference to a new copy of `text` into the slot; the text the slot
// referred to before is freed.
inline bool putText(char* buffer, uint16_t length, uint16_t subindex, const CharString& text) {
  char* previous = nullptr;
  if (!getItem(buffer, length, subindex, previous)) return false;
  char* copy = new char[text.len() + 1];
  std::memcpy(copy, text.c_str(), text.len() + 1);
  putItem(buffer, length, subindex, copy);
  delete[] previous;
  return true;
}

#endif
