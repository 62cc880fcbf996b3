#include "ManUtcOffset.h"

#include <ctime>

// The C runtime's broken-down time has no offset field: the local fields read back as if
// they were UTC differ from the moment by the offset.
std::optional<int64_t> utcOffsetSeconds(int64_t moment) {
  const time_t when = static_cast<time_t>(moment);
  struct tm local {};
  if (localtime_s(&local, &when) != 0) return std::nullopt;
  const time_t localAsUtc = _mkgmtime(&local);
  if (localAsUtc == static_cast<time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(localAsUtc - when);
}
