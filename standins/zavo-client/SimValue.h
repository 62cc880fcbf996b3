#ifndef ZAVO_CLIENT_SIMVALUE_H
#define ZAVO_CLIENT_SIMVALUE_H

#include <cstdint>
#include <string>
#include <vector>

#include "kivDataEntry.h"

// The value of one simulated tag: a kiv value type (not null) and its
// elements, one for a scalar type.
class SimValue {
 public:
  using Type = kivDataEntry::ValueType;

  // Most elements of an array value.
  static constexpr size_t kMaxElements = 4096;

  // From a kiv type name ("Double", "Int[]", ...); throws std::invalid_argument.
  static Type typeNamed(const std::string& name);
  // A value from its text: array elements separated by "," (the empty text
  // is an empty array), Boolean as
  // "true"/"false"/"1"/"0", numbers in decimal within the type's range;
  // throws std::invalid_argument with the reason.
  static SimValue parse(Type type, const std::string& text);
  // The value of an entry; throws std::invalid_argument for a null entry.
  static SimValue of(const kivDataEntry& entry);

  Type type() const { return m_Type; }
  void insertInto(kivData& data, const char* tag) const;
  // Counts on by `step`: integers by the rounded step, wrapping at their
  // width; Boolean elements toggle when the step is not 0; texts count as the
  // numbers they start with and are written back with "%g". True when an
  // element changed.
  bool add(double step);

  bool operator==(const SimValue& other) const;
  bool operator!=(const SimValue& other) const { return !(*this == other); }

 private:
  enum class Kind { Integer, Real, Text };
  explicit SimValue(Type type) : m_Type(type) {}
  Kind kind() const;
  bool isArray() const;
  size_t count() const;
  void append(const std::string& element);
  int64_t wrapped(int64_t value) const;

  Type m_Type;
  std::vector<int64_t> m_Integers;  // Boolean, Byte, Short, Int, Long
  std::vector<double> m_Reals;      // Float, Double
  std::vector<std::string> m_Texts;
};

#endif
