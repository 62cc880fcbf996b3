#ifndef ZAVO_SERIALIZER_SERIALIZER_H
#define ZAVO_SERIALIZER_SERIALIZER_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "EntryType.h"
#include "SerializerException.h"

namespace Zavo {
namespace Serializer {

class Entry;

// The element types of the eight array entry types.
template <typename T>
constexpr bool isArrayElement =
    std::is_same_v<T, bool> || std::is_same_v<T, signed char> || std::is_same_v<T, int16_t> ||
    std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, double> || std::is_same_v<T, const char*>;

// Ordered set of named, typed values and its line-oriented text form.
//
// Getters hand out pointers into the container's own storage (for a borrowed value: the
// caller's pointer), valid until that entry is removed or replaced or the container dies.
// The *Ptr appenders borrow the caller's data, which must outlive the entry; the others copy.
// An appender replaces the first entry of the same name and puts the new one at the end.
class Serializer {
 public:
  Serializer();
  // Reads the text form; a malformed text throws SerializerException and makes no container.
  explicit Serializer(const std::string& text);
  Serializer(const Serializer&) = delete;
  Serializer& operator=(const Serializer&) = delete;
  ~Serializer();

  bool exists(const std::string& name) const;
  EntryType getEntryType(const std::string& name) const;
  std::vector<std::string> getTags() const;
  // Deletes the first entry of that name; nothing happens when there is none.
  void remove(const std::string& name);
  std::string serialize();

  bool getBool(const std::string& name) const;
  signed char getByte(const std::string& name) const;
  int16_t getShort(const std::string& name) const;
  int32_t getInt(const std::string& name) const;
  int64_t getLong(const std::string& name) const;
  float getFloat(const std::string& name) const;
  double getDouble(const std::string& name) const;
  const char* getString(const std::string& name) const;
  const bool* getArrayBool(const std::string& name, unsigned int& size) const;
  const signed char* getArrayByte(const std::string& name, unsigned int& size) const;
  const int16_t* getArrayShort(const std::string& name, unsigned int& size) const;
  const int32_t* getArrayInt(const std::string& name, unsigned int& size) const;
  const int64_t* getArrayLong(const std::string& name, unsigned int& size) const;
  const float* getArrayFloat(const std::string& name, unsigned int& size) const;
  const double* getArrayDouble(const std::string& name, unsigned int& size) const;
  const char* const* getArrayString(const std::string& name, unsigned int& size) const;

  // A name holding a line feed or a zero byte is refused: the text form cannot carry it.
  void append(const std::string& name, bool value);
  void append(const std::string& name, signed char value);
  void append(const std::string& name, int16_t value);
  void append(const std::string& name, int32_t value);
  void append(const std::string& name, int64_t value);
  void append(const std::string& name, float value);
  void append(const std::string& name, double value);
  void append(const std::string& name, const char* text);
  void appendStringPtr(const std::string& name, const char* text);
  template <typename T>
  void appendArray(const std::string& name, const T* data, unsigned int size) {
    requireArrayElement<T>();
    appendCopiedArray(name, data, size);
  }
  template <typename T>
  void appendArrayPtr(const std::string& name, const T* data, unsigned int size) {
    requireArrayElement<T>();
    appendBorrowedArray(name, data, size);
  }

 private:
  const Entry* lookup(std::string_view name) const;
  const Entry& find(const std::string& name) const;
  const Entry& find(const std::string& name, EntryType type) const;
  template <typename T>
  const T* getArray(const std::string& name, unsigned int& size) const;
  // Refuses any other element type when the caller is compiled.
  template <typename T>
  static constexpr void requireArrayElement() {
    static_assert(isArrayElement<T>,
                  "serializer arrays hold bool, signed char, int16_t, int32_t, int64_t, float, double or "
                  "const char* elements");
  }
  template <typename T>
  void appendCopiedArray(const std::string& name, const T* data, unsigned int size);
  template <typename T>
  void appendBorrowedArray(const std::string& name, const T* data, unsigned int size);
  void removeFirst(std::string_view name);
  void add(std::unique_ptr<Entry> entry);

  std::vector<std::unique_ptr<Entry>> entries_;
};

}  // namespace Serializer
}  // namespace Zavo

#endif
