// Failure reporting of the message client: the three-digit error codes and
// the reason of a failed publish that callers read, and the last diagnostic
// text of each layer.
#ifndef TINDRAW_JMS_ERRORS_H
#define TINDRAW_JMS_ERRORS_H

#include <cstddef>
#include <string>
#include <string_view>

// Appends a code ("101" to "112") while it still fits into the 512-byte text.
void jms_record_code(int code);
// Clears the codes, the answer and the reason.
void jms_clear_codes();
const char* jms_codes();

// What the broker of the current attempt answered: its status line, or
// "no answer", "refused", "not HTTP" or "unknown host".
void jms_record_answer(std::string_view answer);
// A publish that no broker acknowledged: the reason names the last broker
// tried and its answer, "broker <host>:<port>: <answer>".
void jms_record_reason(const std::string& broker);
const char* jms_reason();

// A diagnostic buffer keeps only the last "<unit>, <line>: <text>" written.
class DiagnosticBuffer {
 public:
  static constexpr std::size_t kSize = 512;
  // Writes "<unit>, <line>: <text>", followed by a line feed when asked.
  void write(const char* unit, int line, const char* text, bool lineFeed);
  const char* text() const { return text_; }
  void clear() { text_[0] = '\0'; }

 private:
  char text_[kSize] = {};
};

// The message client's diagnostic buffer, shared by its units.
DiagnosticBuffer& jms_diagnostics();
void jms_diagnostic(const char* unit, int line, const char* text);

#endif
