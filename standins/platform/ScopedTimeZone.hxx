// For tests: the process's local time zone set from a POSIX rule (no zone files
// needed) while the object lives, the earlier setting restored after.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

class ScopedTimeZone {
 public:
  // Central European Time with its summer time.
  static constexpr const char* CENTRAL_EUROPE = "CET-1CEST,M3.5.0,M10.5.0/3";

  explicit ScopedTimeZone(const char* rule) {
    const char* zone = std::getenv("TZ");
    hadZone_ = zone != nullptr;
    savedZone_ = zone ? zone : "";
    setenv("TZ", rule, 1);
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;
  ~ScopedTimeZone() {
    if (hadZone_) {
      setenv("TZ", savedZone_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool hadZone_ = false;
  std::string savedZone_;
};
