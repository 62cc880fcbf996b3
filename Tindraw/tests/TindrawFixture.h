// What the library's tests share: a clean library and environment per test,
// a fixed clock and host name, and a count of open descriptors.
#ifndef TINDRAW_TESTS_TINDRAW_FIXTURE_H
#define TINDRAW_TESTS_TINDRAW_FIXTURE_H

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "vorla.h"

namespace tindraw_test {

// Sets or unsets environment variables and restores them afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  void set(const std::string& name, const std::optional<std::string>& value);

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

constexpr int64_t kClockSeconds = 1700000000;
constexpr int32_t kClockMilliseconds = 123;

// Makes the host name source answer with this name; empty makes it fail.
void useHostname(const std::string& name);
// A host name whose hash picks this start slot out of count entries.
std::string hostnameForSlot(int slot, int count);

// Sockets, files and the like the process has open (TestSystem*.cpp).
int openDescriptors();

// The text of a diagnostic "<unit>, <line>: <text>" ("" when empty).
std::string diagnosticText(const std::string& diagnostic);

// A record with the given texts, as a caller fills it.
vorla_faultstate faultState(const char* family, const char* member, int32_t code, int32_t descriptor);

class TindrawTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  ScopedEnvironment environment;
};

}  // namespace tindraw_test

#endif
