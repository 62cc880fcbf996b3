/*
 * Checks where vorla_init takes its broker user, password, topic and time-out from, by pushing an
 * empty record list to a loopback broker and reading back the headers of the request it recorded.
 * Environment variables win over the arguments, and the arguments win over the built-in defaults.
 * The table test shares one broker across all cases but resets the fixture before each case, so
 * each case starts from a fresh environment and library state. Two further tests show that a
 * JMS_SERVERS broker list replaces the address argument, unless it holds only the placeholder
 * text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LoopbackBroker.h"
#include "TindrawFixture.h"
#include "tindraw_config.h"
#include "vorla.h"
#include "vorla_state.h"

namespace {

using namespace std::chrono_literals;
using Variables = std::vector<std::pair<std::string, std::optional<std::string>>>;

// Default topic base: the expected topic is this base, a dot and the source name, and test mode
// adds ".TEST" before the source name.
constexpr const char* kBase = "ZAVO.ALARM_SYSTEM.ALARMS.SOURCES";

// One table row: the variables set before init, the arguments (nullptr meaning none given), and
// what the request headers, the time-out and the test-mode banner must show.
struct InitCase {
  const char* name;
  Variables variables;
  const char* user;
  const char* password;
  // The time-out argument in seconds; the rows with 0 and -2 expect 3, so a value below 1 falls
  // back to the default of 3.
  int timeout;
  std::string expectedUser;
  std::string expectedPassword;
  std::string expectedTopic;
  int32_t expectedTimeout;
  bool banner;  // "**** VORLA_TEST_MODE is ON ****" printed
};

class InitThreads : public tindraw_test::TindrawTest {};

TEST_F(InitThreads, SettingsComeFromEnvironmentThenArgumentsThenDefaults) {
  const std::string user = TINDRAW_DEFAULT_USER;
  const std::string password = TINDRAW_DEFAULT_PASSWORD;
  const std::string topic = std::string(kBase) + ".S";
  const std::vector<InitCase> cases = {
      {"defaults", {}, nullptr, nullptr, 0, user, password, topic, 3, false},
      {"arguments", {}, "alice", "pw1", 7, "alice", "pw1", topic, 7, false},
      {"negative time-out", {}, nullptr, nullptr, -2, user, password, topic, 3, false},
      {"JMS_USERNAME over the argument",
       {{"JMS_USERNAME", "bob"}},
       "alice",
       "pw1",
       1,
       "bob",
       "pw1",
       topic,
       1,
       false},
      {"JMS_USER over both",
       {{"JMS_USERNAME", "bob"}, {"JMS_USER", "carol"}},
       "alice",
       nullptr,
       1,
       "carol",
       password,
       topic,
       1,
       false},
      {"JMS_PASSWORD over the argument",
       {{"JMS_PASSWORD", "envpw"}},
       nullptr,
       "pw1",
       1,
       user,
       "envpw",
       topic,
       1,
       false},
      {"topic base",
       {{"VORLA_TOPIC_BASE", "SITE.ALARMS"}},
       nullptr,
       nullptr,
       1,
       user,
       password,
       "SITE.ALARMS.S",
       1,
       false},
      {"test mode",
       {{"VORLA_TEST_MODE", "on"}},
       nullptr,
       nullptr,
       1,
       user,
       password,
       std::string(kBase) + ".TEST.S",
       1,
       true},
      {"test mode needs the whole word",
       {{"VORLA_TEST_MODE", "ONE"}},
       nullptr,
       nullptr,
       1,
       user,
       password,
       topic,
       1,
       false},
  };
  // One broker serves every case, so its counters keep growing across the loop.
  loopback::LoopbackBroker broker("127.0.0.2");
  // Running total of expected connections: waitForConnections compares against the broker's
  // cumulative count, so each case waits for one more than the last.
  std::size_t served = 0;
  for (const InitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Resets the fixture between rows so variables and settings from the previous case do not leak
    // into this one. The variables are set only after SetUp.
    TearDown();
    SetUp();
    for (const auto& [name, value] : c.variables) environment.set(name, value);
    // Stdout is captured around both calls because the banner may be printed by either. The
    // assertions come only after GetCapturedStdout, so a failing ASSERT cannot return while stdout
    // is still captured.
    testing::internal::CaptureStdout();
    const int initialised = vorla_init(broker.address().c_str(), c.user, c.password, c.timeout);
    const int pushed = vorla_push(0, nullptr, "S");
    const std::string output = testing::internal::GetCapturedStdout();
    ASSERT_EQ(initialised, 0);
    ASSERT_EQ(pushed, 0);
    EXPECT_EQ(vorla_timeout_seconds(), c.expectedTimeout);
    EXPECT_EQ(output.find("**** VORLA_TEST_MODE is ON ****\n") != std::string::npos, c.banner);
    ASSERT_TRUE(broker.waitForConnections(++served, 5s));
    // Each case adds exactly one request, so the last recorded one belongs to this case.
    const loopback::Request request = loopback::splitRequest(broker.requests().back());
    EXPECT_EQ(request.header("X-JMS-User"), c.expectedUser);
    EXPECT_EQ(request.header("X-JMS-Password"), c.expectedPassword);
    EXPECT_EQ(request.header("X-JMS-DestinationTopic"), c.expectedTopic);
  }
}

// The argument names an address that refuses connections, so a successful push with no last error
// proves the JMS_SERVERS list was used instead.
TEST_F(InitThreads, BrokerListOfTheEnvironmentWinsOverTheArgument) {
  loopback::LoopbackBroker broker("127.0.0.2");
  const loopback::RefusingAddress refusing("127.0.0.3");
  environment.set("JMS_SERVERS", broker.address());
  ASSERT_EQ(vorla_init(refusing.address().c_str(), nullptr, nullptr, 5), 0);
  ASSERT_EQ(vorla_push(0, nullptr, "S"), 0);
  EXPECT_STREQ(vorla_getlasterror(), "");
  EXPECT_TRUE(broker.waitForConnections(1, 5s));
  EXPECT_EQ(broker.requestCount(), 1u);
}

// The variable's value is the literal text "JMS_SERVERS=", which counts as unset: the broker given
// as the argument still receives the single request.
TEST_F(InitThreads, PlaceholderBrokerListOfTheEnvironmentLeavesTheArgument) {
  loopback::LoopbackBroker broker("127.0.0.2");
  environment.set("JMS_SERVERS", "JMS_SERVERS=");
  ASSERT_EQ(vorla_init(broker.address().c_str(), nullptr, nullptr, 5), 0);
  ASSERT_EQ(vorla_push(0, nullptr, "S"), 0);
  EXPECT_TRUE(broker.waitForConnections(1, 5s));
  EXPECT_EQ(broker.requestCount(), 1u);
}

}  // namespace
