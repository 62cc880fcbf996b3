#ifndef ZAVO_LOG_LOGCLOCK_H
#define ZAVO_LOG_LOGCLOCK_H

#include "TimeUtils.h"

namespace Zavo {
namespace Log {

// The one clock of the logging library: message times, level changes and their expiry.
namespace LogClock {

using Source = Util::TimeUtils::Time (*)();

Util::TimeUtils::Time now();
// Replaces the wall clock (tests); a null source restores it.
void setSource(Source source);

}  // namespace LogClock
}  // namespace Log
}  // namespace Zavo

#endif
