// The demos' own printout: whole lines, even while the manager they run logs from
// other threads.
#ifndef EXAMPLES_COMMON_DEMOLINES_H
#define EXAMPLES_COMMON_DEMOLINES_H

#include <cstdarg>
#include <cstdio>
#include <mutex>

// One line, formatted as by printf.
__attribute__((format(printf, 1, 2))) inline void say(const char* format, ...) {
  static std::mutex printing;
  std::lock_guard<std::mutex> lock(printing);
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  std::printf("\n");
  std::fflush(stdout);
}

// The heading of a step of the demo, after an empty line.
inline void step(int number, const char* text) {
  say("\n== Step %d: %s", number, text);
}

#endif
