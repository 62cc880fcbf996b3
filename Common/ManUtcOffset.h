// How far the local time zone is ahead of UTC at a moment, summer time included; one source
// per OS (ManUtcOffsetPosix.cpp, ManUtcOffsetWindows.cpp).
#ifndef COMMON_MANUTCOFFSET_H
#define COMMON_MANUTCOFFSET_H

#include <cstdint>
#include <optional>

// Seconds east of UTC at `moment`, seconds since 1970-01-01 00:00 UTC; nullopt when the local
// time cannot be had.
std::optional<int64_t> utcOffsetSeconds(int64_t moment);

#endif
