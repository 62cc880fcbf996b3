// Reads a whole regular file; one source per OS (RegularFilePosix.cpp, RegularFileWindows.cpp).
#ifndef ZAVO_UTIL_REGULARFILE_H
#define ZAVO_UTIL_REGULARFILE_H

#include <string>
#include <vector>

namespace Zavo {
namespace Util {

// False, bytes unchanged, when the file cannot be opened, is no regular file (a pipe, a
// device, a folder) or cannot be read to its end.
bool readRegularFile(const std::string& fileName, std::vector<signed char>& bytes);

}  // namespace Util
}  // namespace Zavo

#endif
