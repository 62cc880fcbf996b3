/*
 * Implements the shared fixture: SetUp unsets the library's variables through a ScopedEnvironment
 * that restores them when the fixture is destroyed, resets the library, and installs a fixed clock
 * and host name source. TearDown resets the library again. The helpers build fault records, pick
 * host names by hash slot and strip diagnostic prefixes.
 */
#include "TindrawFixture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "TestSystem.h"
#include "jms_client.h"
#include "jms_transport.h"
#include "vorla_clock.h"
#include "vorla_state.h"

namespace tindraw_test {

namespace {

std::string g_hostname;

// An empty stored name makes the source fail with -1; otherwise the name is copied, cut to fit
// size.
int fixedHostname(char* name, std::size_t size) {
  if (g_hostname.empty()) return -1;
  std::snprintf(name, size, "%s", g_hostname.c_str());
  return 0;
}

vorla_clock_reading fixedClock() {
  return {kClockSeconds, kClockMilliseconds};
}

const char* const kVariables[] = {"JMS_SERVERS",   "JMS_USER",        "JMS_USERNAME",    "JMS_PASSWORD",
                                  "JMS_TEST_MODE", "VORLA_TEST_MODE", "VORLA_TOPIC_BASE"};

}  // namespace

ScopedEnvironment::~ScopedEnvironment() {
  for (const auto& [name, value] : saved_) setVariable(name, value);
}

void ScopedEnvironment::set(const std::string& name, const std::optional<std::string>& value) {
  // Only the first set of a name saves its old value, so the destructor brings back the value from
  // before the test rather than an intermediate one.
  if (saved_.count(name) == 0) {
    const char* old = std::getenv(name.c_str());
    saved_[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
  }
  setVariable(name, value);
}

void useHostname(const std::string& name) {
  g_hostname = name;
  jms_set_hostname_source(fixedHostname);
}

std::string hostnameForSlot(int slot, int count) {
  // Tries host0, host1 and so on until one hashes to slot modulo count; a slot outside 0 to
  // count-1 never matches.
  for (int i = 0;; ++i) {
    std::string name = "host" + std::to_string(i);
    if (static_cast<int>(jms_hash_string(name.c_str()) % static_cast<uint32_t>(count)) == slot) return name;
  }
}

std::string diagnosticText(const std::string& diagnostic) {
  const std::size_t separator = diagnostic.find(": ");
  // For example, "unit, 12: text" yields "text"; a string without ": " is returned whole.
  return separator == std::string::npos ? diagnostic : diagnostic.substr(separator + 2);
}

// The record's text fields need no final zero byte when the text fills them.
template <std::size_t N>
void copyField(char (&field)[N], const char* text) {
  std::memcpy(field, text, strnlen(text, N));
}

vorla_faultstate faultState(const char* family, const char* member, int32_t code, int32_t descriptor) {
  vorla_faultstate state{};
  copyField(state.family, family);
  copyField(state.member, member);
  state.code = code;
  state.descriptor = descriptor;
  state.user_timestamp_seconds = 1699999999;
  state.user_timestamp_microseconds = 500000;
  return state;
}

void TindrawTest::SetUp() {
  for (const char* name : kVariables) environment.set(name, std::nullopt);
  tindraw_reset();
  vorla_set_clock(fixedClock);
  useHostname("h.example.org");
}

void TindrawTest::TearDown() {
  tindraw_reset();
}

}  // namespace tindraw_test
