/*
 * Applies the log settings element. Its text value is split into words, and each "-m" or "-f" word
 * takes the next word as its argument. The mask and the filter are reset before each value is
 * applied, so an option missing from a value returns to 0 or to no filter.
 */
#include "ManDescStat.h"

#include <cstring>
#include <string>
#include <vector>

#include "LogMask.h"
#include "ManCommon.h"
#include "ManHooks.h"
#include "dpeAnswer.h"
#include "zavolibs.h"

namespace {

constexpr int DPE_TEXT = 16;

std::vector<std::string> words(const char* text) {
  static const char* const kSeparators = " \t\r\n";
  std::vector<std::string> found;
  while (text != nullptr && *text != '\0') {
    // Example: " -m 1F\t-f x" gives the words "-m", "1F", "-f" and "x".
    text += std::strspn(text, kSeparators);
    const size_t length = std::strcspn(text, kSeparators);
    if (length > 0) found.emplace_back(text, length);
    text += length;
  }
  return found;
}

}  // namespace

ManDescStat::ManDescStat() {
  m_dpeName = common::strdup("Settings.log_ShowStatistics:_original.._value");
  m_dpeData.type = DPE_TEXT;
}

void ManDescStat::own(dpeAnswer* connection) {
  // A connection held before is deleted.
  delete m_pConnAnswer;
  m_pConnAnswer = connection;
}

void ManDescStat::update(bool) {
  // The library's threads read the mask and the filter.
  pvssLock();
  g_logShowStatistics = 0;
  g_logFilter.set(nullptr);
  const char* text = m_dpeData.size > 0 && m_dpeData.pText != nullptr ? m_dpeData.pText[0] : nullptr;
  const std::vector<std::string> tokens = words(text);
  for (size_t i = 0; i < tokens.size(); ++i) {
    // Words are never empty, so the first character exists. When an option is repeated, the later
    // one wins.
    if (tokens[i][0] != '-') continue;
    // An option given last gets an empty argument. For "-m", `parseLogMask` then fails and the
    // mask stays 0.
    const std::string argument = i + 1 < tokens.size() ? tokens[i + 1] : std::string();
    if (tokens[i] == "-m") {
      int32_t mask = 0;
      parseLogMask(argument.c_str(), mask);
      g_logShowStatistics = mask;
    } else if (tokens[i] == "-f") {
      g_logFilter.set(argument.c_str());
    }
  }
  pvssUnlock();
}
