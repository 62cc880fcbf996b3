#include "FaultReport.h"

#include <cstdio>

namespace Zavo {
namespace Log {

void reportFault(const std::string& line) noexcept {
  try {
    const std::string text = line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
  } catch (...) {
    // Out of memory for the copy: the line without its end is better than none.
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  std::fflush(stderr);
}

}  // namespace Log
}  // namespace Zavo
