/*
 * Keeps the message client's failure details in process-wide storage: the three-digit codes that
 * jms_record_code appends, the broker's answer, the reason built from that answer, and the
 * diagnostic buffer that jms_diagnostic writes. jms_clear_codes gives each publish a fresh start.
 */
#include "jms_errors.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kCodeTextSize = 512;
char g_codes[kCodeTextSize] = {};

struct Failure {
  std::string answer;
  std::string reason;
};

Failure& failure() {
  static Failure last;
  return last;
}

}  // namespace

void jms_record_code(int code) {
  const std::size_t used = std::strlen(g_codes);
  char digits[8];
  // Codes are zero-padded to three digits and appended without a separator, so 101 then 107 reads
  // "101107".
  const int length = std::snprintf(digits, sizeof digits, "%03d", code);
  // A code that would leave no room for the terminator is dropped whole.
  if (length <= 0 || used + static_cast<std::size_t>(length) >= kCodeTextSize) return;
  std::memcpy(g_codes + used, digits, static_cast<std::size_t>(length) + 1);
}

void jms_clear_codes() {
  g_codes[0] = '\0';
  failure() = Failure{};
}

const char* jms_codes() {
  return g_codes;
}

void jms_record_answer(std::string_view answer) {
  failure().answer = answer;
}

void jms_record_reason(const std::string& broker) {
  // Built from the answer recorded last, so the answer has to be recorded first.
  failure().reason = "broker " + broker + ": " + failure().answer;
}

const char* jms_reason() {
  return failure().reason.c_str();
}

void DiagnosticBuffer::write(const char* unit, int line, const char* text, bool lineFeed) {
  // Texts longer than the buffer are cut at 511 characters.
  std::snprintf(text_, sizeof text_, "%s, %i: %s%s", unit, line, text, lineFeed ? "\n" : "");
}

DiagnosticBuffer& jms_diagnostics() {
  static DiagnosticBuffer buffer;
  return buffer;
}

void jms_diagnostic(const char* unit, int line, const char* text) {
  jms_diagnostics().write(unit, line, text, true);
}
