#ifndef ZAVO_LOG_FAULTREPORT_H
#define ZAVO_LOG_FAULTREPORT_H

#include <string>

namespace Zavo {
namespace Log {

// The library's own fault channel: one line on standard error, written in one piece so that
// lines of concurrent threads do not interleave. Never throws.
void reportFault(const std::string& line) noexcept;

}  // namespace Log
}  // namespace Zavo

#endif
