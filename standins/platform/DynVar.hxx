// Stand-in for the platform's list value: an ordered list of values of one element
// type. Index positions start at 0. A list made with NOTYPE_VAR has no fixed element
// type and takes values of any type (converters build such lists and leave the
// conversion to the element's type to the platform).
//
// The list owns its elements; copying a list copies them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Variable.hxx"

class DynVar : public Variable {
 public:
  explicit DynVar(VariableType elementType) : elementType_(elementType) {}
  DynVar(const DynVar& other);
  DynVar& operator=(const DynVar& other);
  DynVar(DynVar&&) noexcept = default;
  DynVar& operator=(DynVar&&) noexcept = default;
  ~DynVar() override;

  VariableType getElementType() const { return elementType_; }
  uint32_t getNumberOfItems() const { return static_cast<uint32_t>(items_.size()); }
  // The element at `index`, or null outside the list.
  const Variable* getAt(uint32_t index) const;
  Variable* getAt(uint32_t index);

  // Takes ownership of `value` and appends it. A null value, or one of another type
  // than a fixed element type, is refused: false, and the value is deleted.
  bool append(Variable* value);
  // Appends a copy; false (nothing appended) for a value of another type.
  bool append(const Variable& value);
  void clear() { items_.clear(); }

  VariableType isA() const override { return dynTypeOf(elementType_); }
  Variable* clone() const override { return new DynVar(*this); }
  bool isEqual(const Variable& other) const override;
  // "[a, b, c]".
  CharString formatValue() const override;
  // Only the empty format: the items by the empty format, "[a, b, c]".
  CharString formatValue(const CharString& format) const override;
  // Not empty.
  bool isTrue() const override { return !items_.empty(); }

 private:
  bool accepts(const Variable& value) const;

  VariableType elementType_;
  std::vector<std::unique_ptr<Variable>> items_;
};
