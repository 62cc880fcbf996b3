// How far the local time zone is ahead of UTC at a moment, summer time included; one source
// per OS (ManUtcOffsetPosix.cpp, ManUtcOffsetWindows.cpp).
#ifndef COMMON_MANUTCOFFSET_H
#define COMMON_MANUTCOFFSET_H

#include <cstdint>
#include <ctime>
#include <optional>

// Seconds east of UTC; nullopt when the local time cannot be had.
std::optional<int64_t> utcOffsetSeconds(time_t moment);

#endif
