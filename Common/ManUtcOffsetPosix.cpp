#include "ManUtcOffset.h"

std::optional<int64_t> utcOffsetSeconds(time_t moment) {
  struct tm local {};
  if (localtime_r(&moment, &local) == nullptr) return std::nullopt;
  return static_cast<int64_t>(local.tm_gmtoff);
}
