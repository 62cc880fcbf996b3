#include "SystemUtils.h"

#include <errno.h>
#include <pwd.h>
#include <unistd.h>
#include <cstring>
#include <vector>

namespace Zavo {
namespace Util {
namespace SystemUtils {

namespace {

const size_t MAX_USER_NAME = 255;

}  // namespace

int getPID() {
  return static_cast<int>(::getpid());
}

std::string getProcName() {
  return program_invocation_short_name;
}

std::string getHostName() {
  char name[256] = "";
  if (::gethostname(name, sizeof name - 1) != 0) return "UNKNOWN";
  name[sizeof name - 1] = '\0';
  return std::string(name, ::strcspn(name, "."));
}

int getUser(std::string& user) {
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  int error = 0;
  // The entry's strings live in the buffer; grow it while the lookup says it is too small.
  while ((error = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (error != 0 || found == nullptr || ::strlen(found->pw_name) > MAX_USER_NAME) return -1;
  user = found->pw_name;
  return 0;
}

}  // namespace SystemUtils
}  // namespace Util
}  // namespace Zavo
