// What Mirelow does in signal context: routing the signals to the platform's entry,
// their names, and writing a log line without the C library's buffered output,
// locks or allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ManSignal {

// Routes SIGABRT, SIGINT, SIGTERM, SIGFPE, SIGILL and SIGSEGV, in this order, to
// the platform's signal entry.
void route();

// "SIGINT", "SIGILL", "SIGFPE", "SIGSEGV", "SIGTERM", "SIGABRT"; null for others.
const char* name(int sig);
// True for the signals after which the process cannot go on (SIGFPE, SIGILL, SIGSEGV).
bool isFatal(int sig);

// Takes the local time's offset from UTC now, for the lines written later.
void takeUtcOffset();
// Writes "(INFO at <local time>) " + head + tail + "\n" in one write to standard
// output; the local time comes from the toolkit's clock and the offset taken last.
void writeLine(const char* head, const char* tail = "");
// The line that `writeLine` writes for the instant `ms`, into `buffer`; returns its
// length (cut to the buffer).
size_t formatLine(char* buffer, size_t size, int64_t ms, const char* head, const char* tail);

// Ends the process after a fatal signal; tests replace it (null restores abort).
using Abort = void (*)();
void setAbort(Abort abort);
void abortProcess();

}  // namespace ManSignal
