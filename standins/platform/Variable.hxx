// Stand-in for the platform's value base class `Variable`.
//
// Every value knows its type code (`isA`), copies itself (`clone`, a new object the
// caller deletes) and compares itself with another value of the same type. The
// platform converts between value types on assignment; the stand-in does not.
#pragma once

#include <cstdint>

#include "CharString.hxx"
#include "VariableType.hxx"

class Variable {
 public:
  virtual ~Variable();
  virtual VariableType isA() const = 0;
  virtual Variable* clone() const = 0;
  // True when `other` has the same type code and the same value.
  virtual bool isEqual(const Variable& other) const = 0;
  // The value as readable text, for messages and the datapoint store's dump.
  virtual CharString formatValue() const = 0;
  // True for a list of values (a `DynVar`).
  bool isDynVar() const;
  // The value formatted by a printf-style format text with exactly one conversion
  // that fits the value (see the classes); an empty format gives the default text,
  // which is `formatValue()` with texts unquoted. Throws std::invalid_argument for a
  // format text that does not fit the value.
  virtual CharString formatValue(const CharString& format) const;
  // The platform's truth test of the value.
  virtual bool isTrue() const = 0;

 protected:
  Variable() = default;
  Variable(const Variable&) = default;
  Variable& operator=(const Variable&) = default;
};

inline bool operator==(const Variable& a, const Variable& b) {
  return a.isEqual(b);
}
inline bool operator!=(const Variable& a, const Variable& b) {
  return !a.isEqual(b);
}

CharString formatScalar(bool value);
CharString formatScalar(char value);
CharString formatScalar(int32_t value);
CharString formatScalar(uint32_t value);
CharString formatScalar(double value);

// A scalar by a format text: integers, bits and chars take integer conversions
// (d i o u x X c) and floating ones (e E f F g G a A), floats only floating ones.
CharString formatScalar(bool value, const CharString& format);
CharString formatScalar(char value, const CharString& format);
CharString formatScalar(int32_t value, const CharString& format);
CharString formatScalar(uint32_t value, const CharString& format);
CharString formatScalar(double value, const CharString& format);

// Common body of the values that hold one plain C++ value.
template <class Derived, class T, VariableType Code>
class ValueVar : public Variable {
 public:
  ValueVar() = default;
  explicit ValueVar(T value) : value_(value) {}

  T getValue() const { return value_; }
  void setValue(T value) { value_ = value; }

  VariableType isA() const override { return Code; }
  Variable* clone() const override { return new Derived(static_cast<const Derived&>(*this)); }
  bool isEqual(const Variable& other) const override {
    return other.isA() == Code && static_cast<const Derived&>(other).value_ == value_;
  }
  CharString formatValue() const override { return formatScalar(value_); }
  CharString formatValue(const CharString& format) const override {
    return format.isEmpty() ? formatValue() : formatScalar(value_, format);
  }
  // Not 0.
  bool isTrue() const override { return value_ != T{}; }

 private:
  T value_{};
};
