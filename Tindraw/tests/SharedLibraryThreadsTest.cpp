/*
 * Loads the built library at run time, looks up four exports by name and drives them against a
 * loopback broker. The test checks that one push of an active fault state arrives as a request
 * carrying the configured user header and the record in its body.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "LoopbackBroker.h"
#include "TestSystem.h"
#include "TindrawFixture.h"
#include "vorla.h"

namespace {

using namespace std::chrono_literals;

class SharedLibraryThreads : public tindraw_test::TindrawTest {};

TEST_F(SharedLibraryThreads, LoadedLibraryDeliversAPush) {
  loopback::LoopbackBroker broker("127.0.0.2");
  const tindraw_test::LoadedLibrary library(TINDRAW_LIBRARY);
  ASSERT_TRUE(library.loaded()) << library.error();
  // Each symbol is cast to the type of the function declared in vorla.h, so calls through the
  // loaded copy are checked against the header's signatures.
  const auto init = reinterpret_cast<decltype(&vorla_init)>(library.symbol("vorla_init"));
  const auto initState =
      reinterpret_cast<decltype(&vorla_init_faultstate)>(library.symbol("vorla_init_faultstate"));
  const auto push = reinterpret_cast<decltype(&vorla_push)>(library.symbol("vorla_push"));
  const auto lastError =
      reinterpret_cast<decltype(&vorla_getlasterror)>(library.symbol("vorla_getlasterror"));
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
  // Waits up to five seconds for the broker's first connection before reading its first request.
  ASSERT_TRUE(broker.waitForConnections(1, 5s));
  const loopback::Request request = loopback::splitRequest(broker.requests().front());
  EXPECT_EQ(request.header("X-JMS-User"), "user");
  EXPECT_NE(request.body.find("<fault-state family='PUMP' member='P1' code='3'>"), std::string::npos);
}

}  // namespace
