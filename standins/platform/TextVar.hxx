// Stand-in for the platform's text value.
#pragma once

#include "Variable.hxx"

class TextVar : public Variable {
 public:
  TextVar() = default;
  explicit TextVar(const char* text) : text_(text) {}
  explicit TextVar(const CharString& text) : text_(text) {}

  // Never null: a value without text gives the empty text.
  const char* getValue() const { return text_.c_str(); }
  const CharString& getString() const { return text_; }
  void setValue(const char* text) { text_ = text; }

  VariableType isA() const override { return TEXT_VAR; }
  Variable* clone() const override { return new TextVar(*this); }
  bool isEqual(const Variable& other) const override;
  CharString formatValue() const override;
  // Takes the conversion s.
  CharString formatValue(const CharString& format) const override;
  // Not empty.
  bool isTrue() const override { return !text_.isEmpty(); }

 private:
  CharString text_;
};
