// Times as the archive manager writes them in queries, events and statistics: local
// time with or without milliseconds, and durations.
#pragma once

#include <cstdint>

#include "CharString.hxx"

namespace ManTimeText {

// "YYYY.MM.DD hh:mm:ss.mmm" of `seconds` and `milliSeconds`.
CharString withMs(int64_t seconds, int32_t milliSeconds);
// "YYYY.MM.DD hh:mm:ss"; the empty text when the time cannot be converted.
CharString seconds(int64_t seconds);
// "hh:mm:ss.mmm".
CharString duration(int64_t milliSeconds);

}  // namespace ManTimeText
