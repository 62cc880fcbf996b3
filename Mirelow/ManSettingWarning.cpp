#include "ManSettingWarning.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

#include "ManLogLines.h"

namespace ManSettingWarning {

void warn(const CharString& owner, const char* setting, const CharString& value, const CharString& follows) {
  log(WTYP_ANY, owner + " " + setting + ": " + value + " " + follows, false);
}

CharString number(int64_t value) {
  return std::to_string(value).c_str();
}

// The shortest digits that read back as the value, written as an operator writes them:
// without an exponent where that fits (-0.000001, not -1e-06; 1e23 as 1 and 23 zeros,
// not as the double's exact 99999999999999991611392), else with the exponent as it is
// written in the store file (1e308, not 1e+308). "%g" told 1.000001 as 1, a share that was
// refused as not above 1.
CharString number(double value) {
  // The shortest form of a double takes at most 24 characters ("-2.2250738585072014e-308").
  char shortest[32];
  const char* const begin = shortest;
  const char* const end =
      std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific).ptr;
  const char* const e = std::find(begin, end, 'e');
  // Infinity and not-a-number have no exponent.
  if (e == end) return CharString(begin, static_cast<size_t>(end - begin));
  const bool negative = *begin == '-';
  std::string digits;
  std::copy_if(begin + (negative ? 1 : 0), e, std::back_inserter(digits), [](char c) { return c != '.'; });
  // The exponent as to_chars writes it: a sign and at least two digits.
  int exponent = 0;
  std::from_chars(e + 2, end, exponent);
  if (e[1] == '-') exponent = -exponent;
  const int count = static_cast<int>(digits.size());
  std::string fixed = negative ? "-" : "";
  if (exponent < 0) {
    fixed += "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (exponent + 1 >= count) {
    fixed += digits + std::string(static_cast<size_t>(exponent + 1 - count), '0');
  } else {
    const size_t point = static_cast<size_t>(exponent) + 1;
    fixed += digits.substr(0, point) + "." + digits.substr(point);
  }
  if (fixed.size() < sizeof shortest) return CharString(fixed.c_str());
  return CharString(std::string(begin, e + 1).c_str()) + std::to_string(exponent).c_str();
}

void Once::warn(const CharString& owner, const char* setting, const CharString& value, const CharString& follows) {
  const auto told = m_Told.find(setting);
  if (told != m_Told.end() && told->second == value.str()) return;
  m_Told[setting] = value.str();
  ManSettingWarning::warn(owner, setting, value, follows);
}

void Once::accepted(const char* setting) {
  m_Told.erase(setting);
}

}  // namespace ManSettingWarning
