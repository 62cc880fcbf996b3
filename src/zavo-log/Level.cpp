/*
 * Maps levels to their name constants and back by a linear scan over one static table: six real
 * entries followed by an "UNKNOWN" sentinel. Both lookups stop at LEVEL_COUNT, so the sentinel is
 * only ever returned as toString's fallback.
 */
#include "Level.h"

#include "LogException.h"

namespace Zavo {
namespace Log {
namespace Level {

namespace {

struct LevelName {
  LogLevel level;
  // A reference, not a copy, so toString hands out the very constants of Level.h.
  const std::string& name;
};

const LevelName* levelNames() {
  // "UNKNOWN" is never freed either, like the six names.
  static const LevelName names[] = {{LL_AUDIT, LOGGING_AUDIT},
                                    {LL_ERROR, LOGGING_ERROR},
                                    {LL_WARNING, LOGGING_WARNING},
                                    {LL_INFO, LOGGING_INFO},
                                    {LL_DEBUG, LOGGING_DEBUG},
                                    {LL_TRACE, LOGGING_TRACE},
                                    {LogLevel(0), *new std::string("UNKNOWN")}};
  return names;
}

// Entries before the sentinel; the sentinel itself sits at this index.
constexpr int LEVEL_COUNT = 6;

}  // namespace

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
    // Exact, case-sensitive match: "info" or "Info " throw, only "INFO" yields LL_INFO.
    if (names[i].name == text) return names[i].level;
  }
  throw LogException("There is no '" + text + "' LogLevel defined.");
}

}  // namespace Level
}  // namespace Log
}  // namespace Zavo
