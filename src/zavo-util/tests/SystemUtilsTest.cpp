/*
 * Compares the process, host and user queries with the POSIX calls they must agree with: getpid,
 * uname and getpwuid of the effective user ID.
 */
#include "SystemUtils.h"

#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace Zavo {
namespace Util {
namespace SystemUtils {
namespace {

TEST(SystemUtilsTest, NamesTheProcess) {
  EXPECT_EQ(static_cast<int>(getpid()), getPID());
  // The base name only, as the test runner started it.
  EXPECT_EQ("zavo_util_tests", getProcName());
}

TEST(SystemUtilsTest, HostNameIsTheNodeNameUpToItsFirstPoint) {
  utsname node{};
  ASSERT_EQ(0, uname(&node));
  const std::string full = node.nodename;
  // find gives npos for a name without a point, and substr then keeps the whole name.
  EXPECT_EQ(full.substr(0, full.find('.')), getHostName());
}

TEST(SystemUtilsTest, UserIsTheEffectiveUsersLoginName) {
  const passwd* entry = getpwuid(geteuid());
  std::string user = "before";
  // Without a password entry, getUser returns -1 and leaves its argument as it was.
  if (entry == nullptr) {
    EXPECT_EQ(-1, getUser(user));
    EXPECT_EQ("before", user);
  } else {
    EXPECT_EQ(0, getUser(user));
    EXPECT_EQ(entry->pw_name, user);
  }
}

}  // namespace
}  // namespace SystemUtils
}  // namespace Util
}  // namespace Zavo
