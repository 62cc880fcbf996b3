#include "ManSettingWarning.h"

#include "ManLogLines.h"

namespace ManSettingWarning {

void warn(const CharString& owner, const char* setting, const CharString& value, const CharString& follows) {
  log(WTYP_ANY, owner + " " + setting + ": " + value + " " + follows, false);
}

CharString number(int64_t value) {
  return std::to_string(value).c_str();
}

CharString number(double value) {
  CharString text;
  text.format("%g", value);
  return text;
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
