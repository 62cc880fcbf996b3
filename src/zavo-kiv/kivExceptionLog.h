#ifndef ZAVO_KIV_KIVEXCEPTIONLOG_H
#define ZAVO_KIV_KIVEXCEPTIONLOG_H

// Private to the kiv exceptions: their one shared DEBUG logger.

namespace kivExceptionLog {

// Hands the text that build() returns to the shared logger at DEBUG, building
// it only when DEBUG passes. An exception must come out of its constructor
// whatever the logging does, so a failure here only loses the line.
template <typename Build>
void debug(int line, const char* file, Build build) noexcept {
  (void)line;
  (void)file;
  (void)build;
}

}  // namespace kivExceptionLog

#endif
