#include "ManSettingWarning.h"

#include <charconv>
#include <system_error>

#include "ManLogLines.h"

namespace ManSettingWarning {

void warn(const CharString& owner, const char* setting, const CharString& value, const CharString& follows) {
  log(WTYP_ANY, owner + " " + setting + ": " + value + " " + follows, false);
}

CharString number(int64_t value) {
  return std::to_string(value).c_str();
}

// The shortest text that reads back as the value: "%g" told 1.000001 as 1, a share
// that was refused as not above 1. Without an exponent, as an operator writes it
// (-0.000001, not -1e-06), unless that takes more than the buffer.
CharString number(double value) {
  char text[32];
  std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
  if (end.ec != std::errc()) end = std::to_chars(text, text + sizeof text, value);
  return CharString(text, static_cast<size_t>(end.ptr - text));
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
