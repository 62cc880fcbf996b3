#include "Level.h"

#include "LogException.h"

namespace Zavo {
namespace Log {
namespace Level {

namespace {

struct LevelName {
  LogLevel level;
  const std::string& name;
};

const std::string& leaked(const char* text) {
  // Never freed: log calls made during static destruction still print level names.
  return *new std::string(text);
}

const LevelName* levelNames() {
  static const LevelName names[] = {{LL_AUDIT, leaked("AUDIT")},     {LL_ERROR, leaked("ERROR")},
                                    {LL_WARNING, leaked("WARNING")}, {LL_INFO, leaked("INFO")},
                                    {LL_DEBUG, leaked("DEBUG")},     {LL_TRACE, leaked("TRACE")},
                                    {LogLevel(0), leaked("UNKNOWN")}};
  return names;
}

constexpr int LEVEL_COUNT = 6;

}  // namespace

const std::string& LOGGING_AUDIT = toString(LL_AUDIT);
const std::string& LOGGING_ERROR = toString(LL_ERROR);
const std::string& LOGGING_WARNING = toString(LL_WARNING);
const std::string& LOGGING_INFO = toString(LL_INFO);
const std::string& LOGGING_DEBUG = toString(LL_DEBUG);
const std::string& LOGGING_TRACE = toString(LL_TRACE);

const std::string& toString(LogLevel level) {
  const LevelName* names = levelNames();
  for (int i = 0; i < LEVEL_COUNT; ++i) {
    if (names[i].level == level) return names[i].name;
  }
  return names[LEVEL_COUNT].name;
}

LogLevel fromString(const std::string& text) {
  const LevelName* names = levelNames();
  for (int i = 0; i < LEVEL_COUNT; ++i) {
    if (names[i].name == text) return names[i].level;
  }
  throw LogException("There is no '" + text + "' LogLevel defined.");
}

}  // namespace Level
}  // namespace Log
}  // namespace Zavo
