#ifndef ZAVO_KIV_KIVEXCEPTIONLOG_H
#define ZAVO_KIV_KIVEXCEPTIONLOG_H

// Private to the kiv exceptions: their one shared DEBUG logger.

#include <string>

#include "Logger.h"

namespace kivExceptionLog {

Zavo::Log::Logger& logger();

// Hands the text that build() returns to the shared logger at DEBUG, building
// it only when DEBUG passes. An exception must come out of its constructor
// whatever the logging does, so a failure here only loses the line.
template <typename Build>
void debug(int line, const char* file, Build build) noexcept {
  try {
    Zavo::Log::Logger& shared = logger();
    if (shared.isLoggable(Zavo::Log::Level::LL_DEBUG)) shared.debug(build(), line, file);
  } catch (...) {
  }
}

}  // namespace kivExceptionLog

#endif
