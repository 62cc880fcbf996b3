#ifndef ZAVO_UTIL_SYSTEMUTILS_H
#define ZAVO_UTIL_SYSTEMUTILS_H

#include <string>

namespace Zavo {
namespace Util {
namespace SystemUtils {

int getPID();
// The base name of the program path the process was started with.
std::string getProcName();
// The host name up to its first "."; "UNKNOWN" when it cannot be read.
std::string getHostName();
// 0 after storing the effective user's login name in user; -1, user unchanged, when the user
// has no entry in the user database or the name is longer than 255 characters.
int getUser(std::string& user);

}  // namespace SystemUtils
}  // namespace Util
}  // namespace Zavo

#endif
