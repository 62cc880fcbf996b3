// The warning about a setting whose value cannot be meant as it stands: it names the
// archive (or the manager's datapoint), the setting and the value, and says what
// follows.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "CharString.hxx"

namespace ManSettingWarning {

// Logs "<owner> <setting>: <value> <follows>" as a warning.
void warn(const CharString& owner, const char* setting, const CharString& value, const CharString& follows);

// A value as the warning shows it; a real number as the shortest digits that read back
// as it, without an exponent where that fits in 31 characters, else with one as it is
// written in the store file (1e308).
CharString number(int64_t value);
CharString number(double value);

// For settings followed live: the platform delivers a setting again with every change
// of another element connected with it, so a refused value is told once, until the
// setting takes a usable one.
class Once {
 public:
  void warn(const CharString& owner, const char* setting, const CharString& value, const CharString& follows);
  void accepted(const char* setting);

 private:
  std::map<std::string, std::string> m_Told;  // setting: the value last told
};

}  // namespace ManSettingWarning
