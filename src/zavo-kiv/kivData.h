#ifndef ZAVO_KIV_KIVDATA_H
#define ZAVO_KIV_KIVDATA_H

#include <cstdint>
#include <cstdio>
#include <iosfwd>

#include "kivDataEntry.h"
#include "kivSet.h"

// The value container of every kiv request, reply and subscription update:
// tagged entries in the order their tags were first added. The container
// owns its entries. Lookup is a linear scan with exact, case-sensitive tag
// comparison; the first matching entry wins.
//
// insert and put update the entry of the tag in place, or append a new one,
// with the ownership rules of kivDataEntry. The by-tag reads throw
// kivBadParameter for a missing tag and kivTypeMismatch for another type.
// A null tag counts as empty.
class kivData : public kivSet {
 public:
  kivData();
  kivData(const kivData& data);
  kivData& operator=(const kivData& data);
  ~kivData() override;

  // Appends an entry without value; never looks for one with the same tag.
  kivDataEntry* newEntry(const char* tag);
  bool contains(const char* tag) const;
  bool isEmpty() const { return kivSet::isEmpty(); }
  kivDataEntry* get(const char* tag) const;
  void remove(const char* tag);
  void removeAll();

  void insert(const char* tag, bool value);
  void insert(const char* tag, signed char value);
  void insert(const char* tag, int16_t value);
  void insert(const char* tag, int32_t value);
  void insert(const char* tag, longlong value);
  void insert(const char* tag, float value);
  void insert(const char* tag, double value);
  void insert(const char* tag, const char* value);
  void insert(const char* tag, const bool* value, kivCount size);
  void insert(const char* tag, const signed char* value, kivCount size);
  void insert(const char* tag, const int16_t* value, kivCount size);
  void insert(const char* tag, const int32_t* value, kivCount size);
  void insert(const char* tag, const longlong* value, kivCount size);
  void insert(const char* tag, const float* value, kivCount size);
  void insert(const char* tag, const double* value, kivCount size);
  void insert(const char* tag, const char** value, kivCount size);

  void put(const char* tag, const char* value);
  void put(const char* tag, const bool* value, kivCount size);
  void put(const char* tag, const signed char* value, kivCount size);
  void put(const char* tag, const int16_t* value, kivCount size);
  void put(const char* tag, const int32_t* value, kivCount size);
  void put(const char* tag, const longlong* value, kivCount size);
  void put(const char* tag, const float* value, kivCount size);
  void put(const char* tag, const double* value, kivCount size);
  void put(const char* tag, const char** value, kivCount size);

  bool extractBoolean(const char* tag) const;
  signed char extractByte(const char* tag) const;
  int16_t extractShort(const char* tag) const;
  int32_t extractInt(const char* tag) const;
  longlong extractLong(const char* tag) const;
  float extractFloat(const char* tag) const;
  double extractDouble(const char* tag) const;
  char* extractString(const char* tag) const;

  bool* extractBooleanArray(const char* tag, kivCount& size) const;
  signed char* extractByteArray(const char* tag, kivCount& size) const;
  int16_t* extractShortArray(const char* tag, kivCount& size) const;
  int32_t* extractIntArray(const char* tag, kivCount& size) const;
  longlong* extractLongArray(const char* tag, kivCount& size) const;
  float* extractFloatArray(const char* tag, kivCount& size) const;
  double* extractDoubleArray(const char* tag, kivCount& size) const;
  char** extractStringArray(const char* tag, kivCount& size) const;

  const char* getString(const char* tag) const;
  const bool* getBooleanArray(const char* tag, kivCount& size) const;
  const signed char* getByteArray(const char* tag, kivCount& size) const;
  const int16_t* getShortArray(const char* tag, kivCount& size) const;
  const int32_t* getIntArray(const char* tag, kivCount& size) const;
  const longlong* getLongArray(const char* tag, kivCount& size) const;
  const float* getFloatArray(const char* tag, kivCount& size) const;
  const double* getDoubleArray(const char* tag, kivCount& size) const;
  const char** getStringArray(const char* tag, kivCount& size) const;

  void print(FILE* fp, kivCount maxElements) const;
  void print(kivCount maxElements) const;
  void print() const;
  void asciiDump(kivCount maxElements) const;

 private:
  kivDataEntry* entryAt(int index) const { return static_cast<kivDataEntry*>(elementAt(index)); }
  // Takes ownership of entry, also when adding it fails.
  void append(kivDataEntry* entry);
  const kivDataEntry& entryOf(const char* tag) const;
  template <typename Store>
  void store(const char* tag, Store&& apply);
};

std::ostream& operator<<(std::ostream& os, const kivData& data);

// Forward walk over the entries of a kivData; reads the size on every call.
class kivDataIterator {
 public:
  explicit kivDataIterator(const kivData& data) : data(data), index(-1) {}
  bool hasNext() const { return index < data.size() - 1; }
  kivDataEntry* next() { return hasNext() ? static_cast<kivDataEntry*>(data.elementAt(++index)) : nullptr; }

 private:
  const kivData& data;
  int32_t index;
};

#endif
