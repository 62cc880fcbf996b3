// Stand-in for the platform's text class: an owned, NUL-terminated text.
//
// Simplifications: a plain wrapper around std::string; only the operations the
// managers use are offered. `format` is declared here but defined by the manager
// toolkit, so nothing in this stand-in calls it.
#pragma once

#include <cstddef>
#include <string>

class CharString {
 public:
  CharString() = default;
  // A null text gives the empty text.
  CharString(const char* text);  // NOLINT: implicit like the platform's class
  CharString(const char* text, size_t length);
  CharString(const CharString&) = default;
  CharString(CharString&&) noexcept = default;
  CharString& operator=(const CharString&) = default;
  CharString& operator=(CharString&&) noexcept = default;
  CharString& operator=(const char* text);
  virtual ~CharString();

  size_t len() const { return text_.size(); }
  bool isEmpty() const { return text_.empty(); }
  const char* c_str() const { return text_.c_str(); }
  operator const char*() const { return text_.c_str(); }  // NOLINT
  const std::string& str() const { return text_; }

  CharString& operator+=(const CharString& other);
  CharString& operator+=(const char* other);
  CharString& operator+=(char c);

  // Replaces every occurrence of `from` (not empty) by `to`; returns how many.
  int replace(const char* from, const char* to);
  // Removes blanks, tabs, carriage returns and line feeds: at the end only when
  // `trailingOnly` is true, at both ends when it is false.
  void trim(bool trailingOnly = false);

  // printf-style formatting into a 512-character buffer; the result replaces the text.
  // Defined by the manager toolkit.
  void format(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

  friend bool operator==(const CharString& a, const CharString& b) { return a.text_ == b.text_; }
  friend bool operator==(const CharString& a, const char* b) { return a.text_ == (b ? b : ""); }
  friend bool operator==(const char* a, const CharString& b) { return b == a; }
  friend bool operator!=(const CharString& a, const CharString& b) { return !(a == b); }
  friend bool operator!=(const CharString& a, const char* b) { return !(a == b); }
  friend bool operator!=(const char* a, const CharString& b) { return !(b == a); }
  friend bool operator<(const CharString& a, const CharString& b) { return a.text_ < b.text_; }

 private:
  std::string text_;
};

CharString operator+(const CharString& a, const CharString& b);
CharString operator+(const CharString& a, const char* b);
CharString operator+(const char* a, const CharString& b);
CharString operator+(const CharString& a, char b);
