#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "LoopbackBroker.h"
#include "TindrawFixture.h"
#include "vorla.h"

namespace {

using namespace std::chrono_literals;

const std::set<std::string> kExports = {"vorla_init",
                                        "vorla_init_faultstate",
                                        "vorla_push",
                                        "vorla_push_active_list",
                                        "vorla_gettimeofday_or_zero",
                                        "vorla_getlasterror"};

TEST(SharedLibrary, ExportsOnlyTheSixFunctionsUndecorated) {
  const std::string command = "nm -D --defined-only " + std::string(TINDRAW_LIBRARY) + " 2>&1";
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  ASSERT_TRUE(pipe);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    char type = 0;
    char name[256] = {};
    if (std::sscanf(line, "%*s %c %255s", &type, name) == 2) exported.insert(name);
  }
  EXPECT_EQ(exported, kExports);
}

class SharedLibraryThreads : public tindraw_test::TindrawTest {};

TEST_F(SharedLibraryThreads, LoadedLibraryDeliversAPush) {
  loopback::LoopbackBroker broker("127.0.0.2");
  const std::unique_ptr<void, int (*)(void*)> library(::dlopen(TINDRAW_LIBRARY, RTLD_NOW | RTLD_LOCAL),
                                                      ::dlclose);
  ASSERT_TRUE(library) << ::dlerror();
  const auto init = reinterpret_cast<decltype(&vorla_init)>(::dlsym(library.get(), "vorla_init"));
  const auto initState =
      reinterpret_cast<decltype(&vorla_init_faultstate)>(::dlsym(library.get(), "vorla_init_faultstate"));
  const auto push = reinterpret_cast<decltype(&vorla_push)>(::dlsym(library.get(), "vorla_push"));
  const auto lastError =
      reinterpret_cast<decltype(&vorla_getlasterror)>(::dlsym(library.get(), "vorla_getlasterror"));
  ASSERT_TRUE(init && initState && push && lastError);

  ASSERT_EQ(init(broker.address().c_str(), "user", "password", 5), 0);
  vorla_faultstate state;
  initState(&state);
  std::snprintf(state.family, sizeof state.family, "PUMP");
  std::snprintf(state.member, sizeof state.member, "P1");
  state.code = 3;
  state.descriptor = VORLA_ACTIVE;
  ASSERT_EQ(push(1, &state, "source"), 0);
  EXPECT_STREQ(lastError(), "");
  ASSERT_TRUE(broker.waitForConnections(1, 5s));
  const loopback::Request request = loopback::splitRequest(broker.requests().front());
  EXPECT_EQ(request.header("X-JMS-User"), "user");
  EXPECT_NE(request.body.find("<fault-state family='PUMP' member='P1' code='3'>"), std::string::npos);
}

}  // namespace
