/*
 * Implements kivData as an owning list of kivDataEntry pointers kept in its kivSet base. Every
 * write goes through store, which looks up the first entry with the tag by a linear scan in get.
 * It then either updates that entry in place or builds a new one and appends it only after its
 * value is set. By-tag reads resolve the tag through entryOf and hand off to the entry's typed
 * accessors. Copying and clearing fill a separate container and swap contents, so that container's
 * destructor deletes the old entries.
 */
#include "kivData.h"

#include <cstring>
#include <limits>
#include <ostream>
#include <string>

#include "kivException.h"

kivData::kivData() = default;

// The base is default-built and the assignment fills it, so copy construction and assignment share
// one path, and each entry is deep-copied by kivDataEntry's copy constructor.
kivData::kivData(const kivData& data) : kivSet() {
  *this = data;
}

kivData& kivData::operator=(const kivData& data) {
  if (this == &data) return *this;
  // Built aside first: a failed copy leaves this container as it was.
  kivData copy;
  // Each copied entry goes through append, which deletes it if adding fails. If anything throws
  // midway, copy's destructor frees the entries made so far and this container is untouched.
  for (int i = 0; i < data.size(); ++i) copy.append(new kivDataEntry(*data.entryAt(i)));
  // After the swap this container holds the copies and copy holds the old entries, which its
  // destructor deletes on return.
  swapContents(copy);
  return *this;
}

kivData::~kivData() {
  // The container owns its entries, so each one, and with it any string or array that entry owns,
  // is deleted here.
  for (int i = 0; i < size(); ++i) delete entryAt(i);
}

void kivData::append(kivDataEntry* entry) {
  try {
    // If add throws, the entry would be unreachable, so it is deleted before the exception goes
    // on. Callers must not use the pointer after a failed append.
    add(entry);
  } catch (...) {
    delete entry;
    throw;
  }
}

kivDataEntry* kivData::newEntry(const char* tag) {
  // With no tag check, a second entry with an existing tag can be appended, but get, remove and
  // every by-tag read only ever reach the first one.
  kivDataEntry* entry = new kivDataEntry(tag);
  append(entry);
  return entry;
}

kivDataEntry* kivData::get(const char* tag) const {
  // A null tag is looked up as the empty tag, the same way the entry constructor stores a null
  // tag.
  if (tag == nullptr) tag = "";
  const size_t length = std::strlen(tag);
  for (int i = 0; i < size(); ++i) {
    kivDataEntry* entry = entryAt(i);
    const std::string& t = entry->tag_;
    // The size check first keeps memcmp within both strings. Bytes compare exactly, so "Value" and
    // "value" are different tags.
    if (t.size() == length && std::memcmp(t.data(), tag, length) == 0) return entry;
  }
  return nullptr;
}

bool kivData::contains(const char* tag) const {
  return get(tag) != nullptr;
}

void kivData::remove(const char* tag) {
  kivDataEntry* entry = get(tag);
  // A missing tag is a no-op, not an error. Only the first entry with the tag is removed; a
  // duplicate made by newEntry stays.
  if (entry == nullptr) return;
  kivSet::remove(entry);
  // The entry is unlinked from the set before it is deleted, so the set never holds a freed
  // pointer.
  delete entry;
}

void kivData::removeAll() {
  // The old entries leave with the empty container swapped in.
  kivData empty;
  swapContents(empty);
}

const kivDataEntry& kivData::entryOf(const char* tag) const {
  const kivDataEntry* entry = get(tag);
  // Every by-tag read funnels through here, so a missing tag throws kivBadParameter before any
  // type check, e.g. "No data entry found for tag: 'x'".
  if (entry == nullptr) {
    const std::string text =
        std::string("No data entry found for tag: '") + (tag != nullptr ? tag : "") + "'";
    throw kivBadParameter(text.c_str());
  }
  return *entry;
}

template <typename Store>
void kivData::store(const char* tag, Store&& apply) {
  // An existing entry keeps its position and is updated in place. If apply throws, the entry still
  // holds its old value, because kivDataEntry builds the new value before it releases the old one.
  if (kivDataEntry* entry = get(tag)) {
    apply(*entry);
    return;
  }
  // A new entry joins only once it holds its value.
  kivDataEntry* entry = new kivDataEntry(tag);
  try {
    apply(*entry);
  } catch (...) {
    // A new entry whose value fails, e.g. a null array with nonzero size, is deleted, so no
    // valueless entry is left behind.
    delete entry;
    throw;
  }
  // Appended only after it holds a value; append deletes it itself if adding fails.
  append(entry);
}

// clang-format off
void kivData::insert(const char* tag, bool value) { store(tag, [&](kivDataEntry& e) { e.insert(value); }); }
// Like the bool form above, each insert copies strings and arrays into storage the entry owns, so
// the caller may free or reuse its buffer at once.
void kivData::insert(const char* tag, signed char value) { store(tag, [&](kivDataEntry& e) { e.insert(value); }); }
void kivData::insert(const char* tag, int16_t value) { store(tag, [&](kivDataEntry& e) { e.insert(value); }); }
void kivData::insert(const char* tag, int32_t value) { store(tag, [&](kivDataEntry& e) { e.insert(value); }); }
void kivData::insert(const char* tag, longlong value) { store(tag, [&](kivDataEntry& e) { e.insert(value); }); }
void kivData::insert(const char* tag, float value) { store(tag, [&](kivDataEntry& e) { e.insert(value); }); }
void kivData::insert(const char* tag, double value) { store(tag, [&](kivDataEntry& e) { e.insert(value); }); }
void kivData::insert(const char* tag, const char* value) { store(tag, [&](kivDataEntry& e) { e.insert(value); }); }
void kivData::insert(const char* tag, const bool* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.insert(value, size); }); }
void kivData::insert(const char* tag, const signed char* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.insert(value, size); }); }
void kivData::insert(const char* tag, const int16_t* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.insert(value, size); }); }
void kivData::insert(const char* tag, const int32_t* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.insert(value, size); }); }
void kivData::insert(const char* tag, const longlong* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.insert(value, size); }); }
void kivData::insert(const char* tag, const float* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.insert(value, size); }); }
void kivData::insert(const char* tag, const double* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.insert(value, size); }); }
void kivData::insert(const char* tag, const char** value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.insert(value, size); }); }

// put keeps the caller's pointer in the entry, so the buffer must outlive that entry's value. The
// exception is a pointer into storage the entry already owns, which is copied.
void kivData::put(const char* tag, const char* value) { store(tag, [&](kivDataEntry& e) { e.put(value); }); }
void kivData::put(const char* tag, const bool* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.put(value, size); }); }
void kivData::put(const char* tag, const signed char* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.put(value, size); }); }
void kivData::put(const char* tag, const int16_t* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.put(value, size); }); }
void kivData::put(const char* tag, const int32_t* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.put(value, size); }); }
void kivData::put(const char* tag, const longlong* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.put(value, size); }); }
void kivData::put(const char* tag, const float* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.put(value, size); }); }
void kivData::put(const char* tag, const double* value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.put(value, size); }); }
void kivData::put(const char* tag, const char** value, kivCount size) { store(tag, [&](kivDataEntry& e) { e.put(value, size); }); }

// Scalar reads need the exact stored type: extractDouble on a Float entry throws kivTypeMismatch
// instead of converting.
bool kivData::extractBoolean(const char* tag) const { return entryOf(tag).extractBoolean(); }
signed char kivData::extractByte(const char* tag) const { return entryOf(tag).extractByte(); }
int16_t kivData::extractShort(const char* tag) const { return entryOf(tag).extractShort(); }
int32_t kivData::extractInt(const char* tag) const { return entryOf(tag).extractInt(); }
longlong kivData::extractLong(const char* tag) const { return entryOf(tag).extractLong(); }
float kivData::extractFloat(const char* tag) const { return entryOf(tag).extractFloat(); }
double kivData::extractDouble(const char* tag) const { return entryOf(tag).extractDouble(); }
// Returns a new[] copy that the caller must delete[]. getString returns a view instead.
char* kivData::extractString(const char* tag) const { return entryOf(tag).extractString(); }

// Array extracts set size and return new[] copies; an empty array gives null with size 0. A string
// array copies both the table and every string.
bool* kivData::extractBooleanArray(const char* tag, kivCount& size) const { return entryOf(tag).extractBooleanArray(size); }
signed char* kivData::extractByteArray(const char* tag, kivCount& size) const { return entryOf(tag).extractByteArray(size); }
int16_t* kivData::extractShortArray(const char* tag, kivCount& size) const { return entryOf(tag).extractShortArray(size); }
int32_t* kivData::extractIntArray(const char* tag, kivCount& size) const { return entryOf(tag).extractIntArray(size); }
longlong* kivData::extractLongArray(const char* tag, kivCount& size) const { return entryOf(tag).extractLongArray(size); }
float* kivData::extractFloatArray(const char* tag, kivCount& size) const { return entryOf(tag).extractFloatArray(size); }
double* kivData::extractDoubleArray(const char* tag, kivCount& size) const { return entryOf(tag).extractDoubleArray(size); }
char** kivData::extractStringArray(const char* tag, kivCount& size) const { return entryOf(tag).extractStringArray(size); }

// These return views into the entry, valid only until that entry is changed or removed, or this
// container is cleared or assigned.
const char* kivData::getString(const char* tag) const { return entryOf(tag).getString(); }
const bool* kivData::getBooleanArray(const char* tag, kivCount& size) const { return entryOf(tag).getBooleanArray(size); }
const signed char* kivData::getByteArray(const char* tag, kivCount& size) const { return entryOf(tag).getByteArray(size); }
const int16_t* kivData::getShortArray(const char* tag, kivCount& size) const { return entryOf(tag).getShortArray(size); }
const int32_t* kivData::getIntArray(const char* tag, kivCount& size) const { return entryOf(tag).getIntArray(size); }
const longlong* kivData::getLongArray(const char* tag, kivCount& size) const { return entryOf(tag).getLongArray(size); }
const float* kivData::getFloatArray(const char* tag, kivCount& size) const { return entryOf(tag).getFloatArray(size); }
const double* kivData::getDoubleArray(const char* tag, kivCount& size) const { return entryOf(tag).getDoubleArray(size); }
const char** kivData::getStringArray(const char* tag, kivCount& size) const { return entryOf(tag).getStringArray(size); }
// clang-format on

void kivData::print(FILE* fp, kivCount maxElements) const {
  // Each entry's text already ends in a newline, so the extra newline after it leaves an empty
  // line between entries.
  std::fputs("\n", fp);
  for (int i = 0; i < size(); ++i) {
    entryAt(i)->print(fp, maxElements);
    std::fputs("\n", fp);
  }
}

void kivData::print(kivCount maxElements) const {
  print(stdout, maxElements);
}

void kivData::print() const {
  // The largest kivCount serves as no limit, so every array element prints.
  print(stdout, std::numeric_limits<kivCount>::max());
}

void kivData::asciiDump(kivCount maxElements) const {
  print(stdout, maxElements);
}

std::ostream& operator<<(std::ostream& os, const kivData& data) {
  os << std::endl;
  // entryAt is private, so this free operator casts elementAt itself. Unlike print it has no
  // element limit.
  for (int i = 0; i < data.size(); ++i)
    os << *static_cast<const kivDataEntry*>(data.elementAt(i)) << std::endl;
  return os;
}
