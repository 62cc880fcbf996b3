/*
 * Implements the exported C alarm interface on top of the message client. vorla_init fills one
 * process-wide settings record and starts the client, and each push turns the records into one
 * message with AsiMessage and publishes it on a topic built from those settings and the source
 * name. The settings, the diagnostic buffer and the last-error text all live in the single
 * InterfaceState that state() returns, and tindraw_reset restores it to its defaults along with
 * the clock and the client. Every entry point that returns an int runs inside guarded, so an
 * exception becomes -1.
 */
#include "vorla.h"

#ifdef _WIN32
#include <winsock2.h>
#endif

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "AsiMessage.h"
#include "jms_client.h"
#include "jms_errors.h"
#include "tindraw_config.h"
#include "tindraw_text.h"
#include "vorla_clock.h"
#include "vorla_state.h"

#if INTPTR_MAX == INT32_MAX
// On 32-bit builds each of the two pointers takes four bytes, so the record's full size and the
// pointers' offsets are fixed; other builds check only the offsets of the fields before them.
static_assert(sizeof(vorla_faultstate) == 92, "the record crosses the library boundary");
static_assert(offsetof(vorla_faultstate, user_property_names) == 84,
              "the record crosses the library boundary");
static_assert(offsetof(vorla_faultstate, user_property_values) == 88,
              "the record crosses the library boundary");
#endif
static_assert(offsetof(vorla_faultstate, member) == 32 && offsetof(vorla_faultstate, code) == 64 &&
                  offsetof(vorla_faultstate, descriptor) == 68 &&
                  offsetof(vorla_faultstate, user_timestamp_seconds) == 72 &&
                  offsetof(vorla_faultstate, user_timestamp_microseconds) == 76 &&
                  offsetof(vorla_faultstate, user_property_count) == 80,
              "the record crosses the library boundary");
static_assert(sizeof(vorla_timeval) == 8 && offsetof(vorla_timeval, tv_usec) == 4, "two 32-bit integers");

namespace {

constexpr const char* kUnit = ".\\Tindraw";
constexpr const char* kDefaultTopicBase = "ZAVO.ALARM_SYSTEM.ALARMS.SOURCES";
constexpr int32_t kDefaultTimeout = 3;
// Room for 255 characters plus the terminating zero.
constexpr std::size_t kLastErrorSize = 256;

struct InterfaceState {
  std::string topicBase = kDefaultTopicBase;
  int32_t timeout = kDefaultTimeout;
  bool testMode = false;
  DiagnosticBuffer diagnostics;
  char lastError[kLastErrorSize] = {};
};

// Created on first use and shared by every call.
InterfaceState& state() {
  static InterfaceState settings;
  return settings;
}

void diagnostic(int line, const char* text) {
  state().diagnostics.write(kUnit, line, text, false);
}

// The environment wins, then the argument, then the built-in default: an unset JMS_USERNAME with
// user "ops" gives "ops", and a null user then gives TINDRAW_DEFAULT_USER.
const char* firstOf(const char* environmentValue, const char* argument, const char* fallback) {
  if (environmentValue != nullptr) return environmentValue;
  return argument != nullptr ? argument : fallback;
}

int push(int count, const vorla_faultstate* states, const char* sourceName, bool backup) {
  const int32_t parts = AsiMessage::bodyPartCount(count, states);
  // A negative part count means the records cannot be converted, so no message is built.
  if (parts < 0) return -1;
  const jms_message_ptr message(jms_new_msg(parts));
  if (!message) return -1;
  // A null source becomes empty, so the topic then ends in a dot.
  const char* const source = sourceName != nullptr ? sourceName : "";
  const std::string host = jms_get_hostname();
  // Only the header and the topic get the stripped texts; the body receives the source and the
  // host as given.
  const std::string headSource = tindraw_without_line_breaks(source);
  const std::string headHost = tindraw_without_line_breaks(host);

  AsiMessage asi(*message);
  asi.addHeader(headHost, headSource, count, backup);
  if (!asi.addBody(count, states, source, host, backup, vorla_now())) {
    diagnostic(__LINE__, "Fault descriptor did not match switch conversion.\n");
    return -1;
  }
  const InterfaceState& settings = state();
  // For source "S1" the topic is the base followed by ".TEST.S1" in test mode, otherwise by ".S1".
  const std::string topic = settings.topicBase + (settings.testMode ? ".TEST." : ".") + headSource;
  if (jms_publish(*message, topic.c_str(), jms_timeout{settings.timeout, 0}) != 0) {
    diagnostic(__LINE__, "Could not publish alarm message .\n");
    return -1;
  }
  return 0;
}

// Nothing may leave the C interface as an exception.
template <typename Call>
int guarded(Call call) {
  try {
    return call();
  } catch (...) {
    return -1;
  }
}

}  // namespace

int32_t vorla_timeout_seconds() {
  return state().timeout;
}

const char* vorla_diagnostic() {
  return state().diagnostics.text();
}

void tindraw_reset() {
  // The fresh record brings back the default topic base, a time-out of 3, test mode off, and empty
  // diagnostic and error texts.
  state() = InterfaceState{};
  vorla_set_clock(nullptr);
  jms_client_reset();
}

extern "C" {

VORLA_API int VORLA_CALL vorla_init(const char* servers, const char* user, const char* password,
                                    int timeout) {
  return guarded([&] {
    InterfaceState& settings = state();
    const char* base = tindraw_env("VORLA_TOPIC_BASE");
    settings.topicBase = base != nullptr ? base : kDefaultTopicBase;
    // A negative time-out would wait without end.
    settings.timeout = timeout > 0 ? timeout : kDefaultTimeout;
    const char* list = firstOf(jms_environment_servers(), servers, TINDRAW_DEFAULT_BROKER_LIST);
    const char* name = firstOf(tindraw_env("JMS_USERNAME"), user, TINDRAW_DEFAULT_USER);
    const char* secret = firstOf(tindraw_env("JMS_PASSWORD"), password, TINDRAW_DEFAULT_PASSWORD);
    if (jms_init(list, name, secret) != 0) {
      diagnostic(__LINE__, "Failed to initialise transport layer.\n");
      return -1;
    }
    if (tindraw_env_is_on("VORLA_TEST_MODE")) {
      std::printf("**** VORLA_TEST_MODE is ON ****\n");
      std::fflush(stdout);
      settings.testMode = true;
    }
    return 0;
  });
}

VORLA_API void VORLA_CALL vorla_init_faultstate(vorla_faultstate* record) {
  if (record == nullptr) return;
  const vorla_clock_reading now = vorla_now();
  std::memset(record->family, 0, sizeof record->family);
  std::memset(record->member, 0, sizeof record->member);
  record->code = 0;
  record->descriptor = VORLA_DESCRIPTOR_UNSET;
  record->user_timestamp_seconds = vorla_low_seconds(now.seconds);
  // Microseconds carry only millisecond precision: a reading of 123 ms gives 123000.
  record->user_timestamp_microseconds = now.milliseconds * 1000;
  record->user_property_count = 0;
  record->user_property_names = nullptr;
  record->user_property_values = nullptr;
}

VORLA_API int VORLA_CALL vorla_push(int count, const vorla_faultstate* states, const char* source) {
  return guarded([&] { return push(count, states, source, false); });
}

VORLA_API int VORLA_CALL vorla_push_active_list(int count, const vorla_faultstate* states,
                                                const char* source) {
  return guarded([&] { return push(count, states, source, true); });
}

VORLA_API void VORLA_CALL vorla_gettimeofday_or_zero(vorla_timeval* now) {
  if (now == nullptr) return;
  const vorla_clock_reading reading = vorla_now();
  now->tv_sec = vorla_low_seconds(reading.seconds);
  now->tv_usec = reading.milliseconds * 1000;
}

VORLA_API const char* VORLA_CALL vorla_getlasterror(void) {
  char* const lastError = state().lastError;
  const char* const codes = jms_codes();
  const char* const reason = jms_reason();
  // The space appears only when both parts are non-empty.
  const char* const separator = codes[0] != '\0' && reason[0] != '\0' ? " " : "";
  // One character beyond the limit tells whether the cut would go through an escape.
  char text[kLastErrorSize + 1];
  std::snprintf(text, sizeof text, "%s%s%s", codes, separator, reason);
  // The cut leaves room for the terminator in lastError; an escape starting at offset 253 makes
  // the length 253.
  const std::size_t length = tindraw_cut_length(text, kLastErrorSize - 1);
  std::memcpy(lastError, text, length);
  lastError[length] = '\0';
  // Clearing after the copy means each code is reported only once.
  jms_clear_codes();
  return lastError;
}

}  // extern "C"
