/*
 * Keeps an ordered list of uniquely owned Entry objects and turns it into, or builds it from, the
 * line-based text form. Appenders build a complete Entry, then add drops the first entry of the
 * same name and puts the new one at the end. Getters go through find, which searches names in
 * order and throws SerializerException when the name is missing or the type differs, and then read
 * the matching union member or array. serialize writes a count line and then each entry's name,
 * type name and value lines; the text constructor reads the same form with a TokensReader split at
 * line feeds.
 */
#include "Serializer.h"

#include <algorithm>
#include <cstring>

#include "Array.h"
#include "Converter.h"
#include "Entry.h"
#include "TokensReader.h"

namespace Zavo {
namespace Serializer {

namespace {

// Initial capacity only; the text still grows past it.
constexpr size_t TEXT_RESERVE = 1000;

// Copies the terminator as well; each copy made in this file is handed to a CopyPolicy array
// object. text must not be null, because strlen reads it.
char* copyText(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

// The array object exists before the buffer is attached. A size of 0 is allowed: new T[0] gives a
// valid empty buffer.
template <typename T>
std::unique_ptr<ArrayBase> copyArray(const T* data, uint32_t size) {
  auto array = std::make_unique<ArrayImpl<T, CopyPolicy>>();
  T* copy = new T[size];
  std::copy(data, data + size, copy);
  array->data = copy;
  array->size = size;
  return array;
}

// For const char* elements, overload resolution picks this non-template over the template, so the
// strings themselves are deep-copied. The () zero-fills the pointer slots, so any slot not yet
// filled is null.
std::unique_ptr<ArrayBase> copyArray(const char* const* data, uint32_t size) {
  auto array = std::make_unique<ArrayImpl<const char*, CopyPolicy>>();
  // Owned by the array object from here on, so a failed copy frees the strings made before it.
  const char** copy = new const char*[size]();
  array->data = copy;
  array->size = size;
  for (uint32_t i = 0; i < size; ++i) copy[i] = copyText(data[i]);
  return array;
}

// There is one overload per scalar type, so the T deduced in scalarEntry selects the union member
// to set. {} zero-fills the rest of the union.
Primitive primitiveOf(bool value) {
  Primitive primitive{};
  primitive.boolValue = value;
  return primitive;
}
Primitive primitiveOf(signed char value) {
  Primitive primitive{};
  primitive.byteValue = value;
  return primitive;
}
Primitive primitiveOf(int16_t value) {
  Primitive primitive{};
  primitive.shortValue = value;
  return primitive;
}
Primitive primitiveOf(int32_t value) {
  Primitive primitive{};
  primitive.intValue = value;
  return primitive;
}
Primitive primitiveOf(int64_t value) {
  Primitive primitive{};
  primitive.longValue = value;
  return primitive;
}
Primitive primitiveOf(float value) {
  Primitive primitive{};
  primitive.floatValue = value;
  return primitive;
}
Primitive primitiveOf(double value) {
  Primitive primitive{};
  primitive.doubleValue = value;
  return primitive;
}

// T is deduced from the append overload's parameter, so it always matches one primitiveOf overload
// exactly.
template <typename T>
std::unique_ptr<Entry> scalarEntry(const std::string& name, EntryType type, T value) {
  return std::make_unique<Entry>(name, type, primitiveOf(value));
}

}  // namespace

Serializer::Serializer() = default;

// An empty text is refused before the reader is built.
Serializer::Serializer(const std::string& text) {
  if (text.empty()) throw SerializerException("Data is empty");
  TokensReader reader(text, '\n');
  // A zero or negative count reads no entries. A count larger than the entries present makes
  // nextToken throw once the text runs out. Tokens after the last counted entry are ignored.
  const int32_t count = Converter::strToInt(reader.nextToken());
  // The list grows with the entries actually read, never with the count alone.
  for (int32_t i = 0; i < count; ++i) entries_.push_back(std::make_unique<Entry>(reader));
}

Serializer::~Serializer() = default;

// A linear search that returns the first match. Entries read from text are pushed without
// removeFirst, so a parsed text can hold duplicate names, and only the first is seen.
const Entry* Serializer::lookup(std::string_view name) const {
  for (const auto& entry : entries_) {
    if (entry->name() == name) return entry.get();
  }
  return nullptr;
}

// Throws rather than returning null, so every getter fails loudly on an unknown name.
const Entry& Serializer::find(const std::string& name) const {
  const Entry* entry = lookup(name);
  if (entry == nullptr)
    SerializerException::throwError("Entry %s does not exist in the container", name.c_str());
  return *entry;
}

// A type mismatch throws with both type names, so no getter reads the wrong union member.
const Entry& Serializer::find(const std::string& name, EntryType type) const {
  const Entry& entry = find(name);
  if (entry.type() != type)
    SerializerException::throwError("Type mismatch %s. Entry %s has type %s.",
                                    Converter::toString(type).c_str(), name.c_str(),
                                    Converter::toString(entry.type()).c_str());
  return entry;
}

bool Serializer::exists(const std::string& name) const {
  return lookup(name) != nullptr;
}

EntryType Serializer::getEntryType(const std::string& name) const {
  return find(name).type();
}

// Returns names in list order, with any duplicates from a parsed text kept.
std::vector<std::string> Serializer::getTags() const {
  std::vector<std::string> tags;
  tags.reserve(entries_.size());
  for (const auto& entry : entries_) tags.emplace_back(entry->name());
  return tags;
}

void Serializer::remove(const std::string& name) {
  removeFirst(name);
}

// erase keeps the order of the remaining entries.
void Serializer::removeFirst(std::string_view name) {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [name](const auto& entry) { return entry->name() == name; });
  if (found != entries_.end()) entries_.erase(found);
}

// Example: a single int entry named n with value 5 gives "1\nn\nint\n5\n", and an empty container
// gives "0\n". The text constructor reads either one back.
std::string Serializer::serialize() {
  std::string text;
  text.reserve(TEXT_RESERVE);
  text += std::to_string(entries_.size());
  for (const auto& entry : entries_) {
    text += '\n';
    text += entry->name();
    text += '\n';
    text += Converter::toString(entry->type());
    text += '\n';
    text += entry->toString();
  }
  text += '\n';
  return text;
}

// Each scalar getter reads only the union member that matches the type find has just confirmed.
bool Serializer::getBool(const std::string& name) const {
  return find(name, TYPE_BOOL).value().boolValue;
}

signed char Serializer::getByte(const std::string& name) const {
  return find(name, TYPE_BYTE).value().byteValue;
}

int16_t Serializer::getShort(const std::string& name) const {
  return find(name, TYPE_SHORT).value().shortValue;
}

int32_t Serializer::getInt(const std::string& name) const {
  return find(name, TYPE_INT).value().intValue;
}

int64_t Serializer::getLong(const std::string& name) const {
  return find(name, TYPE_LONG).value().longValue;
}

float Serializer::getFloat(const std::string& name) const {
  return find(name, TYPE_FLOAT).value().floatValue;
}

double Serializer::getDouble(const std::string& name) const {
  return find(name, TYPE_DOUBLE).value().doubleValue;
}

const char* Serializer::getString(const std::string& name) const {
  return static_cast<const Array<char>*>(find(name, TYPE_STRING).value().array)->data;
}

// ArrayEntryType maps the element type to its entry type. size is written only after find
// succeeds, so a failed call leaves the caller's size unchanged.
template <typename T>
const T* Serializer::getArray(const std::string& name, unsigned int& size) const {
  const auto* array = static_cast<const Array<T>*>(find(name, ArrayEntryType<T>::value).value().array);
  size = array->size;
  return array->data;
}

const bool* Serializer::getArrayBool(const std::string& name, unsigned int& size) const {
  return getArray<bool>(name, size);
}

const signed char* Serializer::getArrayByte(const std::string& name, unsigned int& size) const {
  return getArray<signed char>(name, size);
}

const int16_t* Serializer::getArrayShort(const std::string& name, unsigned int& size) const {
  return getArray<int16_t>(name, size);
}

const int32_t* Serializer::getArrayInt(const std::string& name, unsigned int& size) const {
  return getArray<int32_t>(name, size);
}

const int64_t* Serializer::getArrayLong(const std::string& name, unsigned int& size) const {
  return getArray<int64_t>(name, size);
}

const float* Serializer::getArrayFloat(const std::string& name, unsigned int& size) const {
  return getArray<float>(name, size);
}

const double* Serializer::getArrayDouble(const std::string& name, unsigned int& size) const {
  return getArray<double>(name, size);
}

const char* const* Serializer::getArrayString(const std::string& name, unsigned int& size) const {
  return getArray<const char*>(name, size);
}

void Serializer::add(std::unique_ptr<Entry> entry) {
  // The new entry is complete before the old one goes, and the list has room for it, so a value
  // taken from the entry being replaced is copied safely and nothing is lost half-way. The room
  // doubles, so appending stays linear in the number of entries.
  if (entries_.size() == entries_.capacity()) entries_.reserve(std::max<size_t>(2 * entries_.size(), 8));
  // Only the first entry of that name goes. Example: with entries a, b, c, appending b leaves a,
  // c, b.
  removeFirst(entry->name());
  entries_.push_back(std::move(entry));
}

void Serializer::append(const std::string& name, bool value) {
  add(scalarEntry(name, TYPE_BOOL, value));
}

void Serializer::append(const std::string& name, signed char value) {
  add(scalarEntry(name, TYPE_BYTE, value));
}

void Serializer::append(const std::string& name, int16_t value) {
  add(scalarEntry(name, TYPE_SHORT, value));
}

void Serializer::append(const std::string& name, int32_t value) {
  add(scalarEntry(name, TYPE_INT, value));
}

void Serializer::append(const std::string& name, int64_t value) {
  add(scalarEntry(name, TYPE_LONG, value));
}

void Serializer::append(const std::string& name, float value) {
  add(scalarEntry(name, TYPE_FLOAT, value));
}

void Serializer::append(const std::string& name, double value) {
  add(scalarEntry(name, TYPE_DOUBLE, value));
}

// size is the strlen length, without the terminator that copyText keeps. If the Entry refuses the
// name, the array is freed along with the failed construction.
void Serializer::append(const std::string& name, const char* text) {
  auto array = std::make_unique<ArrayImpl<char, CopyPolicy>>();
  array->data = copyText(text);
  array->size = static_cast<uint32_t>(std::strlen(text));
  add(std::make_unique<Entry>(name, TYPE_STRING, std::move(array)));
}

// The ShallowCopyPolicy array keeps the caller's pointer, so the text must outlive the entry.
void Serializer::appendStringPtr(const std::string& name, const char* text) {
  add(std::make_unique<Entry>(
      name, TYPE_STRING,
      std::make_unique<ArrayImpl<char, ShallowCopyPolicy>>(text, static_cast<uint32_t>(std::strlen(text)))));
}

// With T = const char*, the call resolves to the non-template copyArray, which deep-copies each
// string.
template <typename T>
void Serializer::appendCopiedArray(const std::string& name, const T* data, unsigned int size) {
  add(std::make_unique<Entry>(name, ArrayEntryType<T>::value, copyArray(data, size)));
}

template <typename T>
void Serializer::appendBorrowedArray(const std::string& name, const T* data, unsigned int size) {
  add(std::make_unique<Entry>(name, ArrayEntryType<T>::value,
                              std::make_unique<ArrayImpl<T, ShallowCopyPolicy>>(data, size)));
}

using Text = const char*;
// The array templates are defined only in this file, so each element type the header's appendArray
// and appendArrayPtr accept is instantiated here. The macro pastes T as text, so const char* goes
// in through the Text alias: that way const T* means const char* const* rather than a doubled
// const.
#define ZAVO_SERIALIZER_ARRAY_APPENDERS(T)                                                    \
  template void Serializer::appendCopiedArray<T>(const std::string&, const T*, unsigned int); \
  template void Serializer::appendBorrowedArray<T>(const std::string&, const T*, unsigned int);
ZAVO_SERIALIZER_ARRAY_APPENDERS(bool)
ZAVO_SERIALIZER_ARRAY_APPENDERS(signed char)
ZAVO_SERIALIZER_ARRAY_APPENDERS(int16_t)
ZAVO_SERIALIZER_ARRAY_APPENDERS(int32_t)
ZAVO_SERIALIZER_ARRAY_APPENDERS(int64_t)
ZAVO_SERIALIZER_ARRAY_APPENDERS(float)
ZAVO_SERIALIZER_ARRAY_APPENDERS(double)
ZAVO_SERIALIZER_ARRAY_APPENDERS(Text)
#undef ZAVO_SERIALIZER_ARRAY_APPENDERS

}  // namespace Serializer
}  // namespace Zavo
