// What Mirelow does in signal context: routing the signals to the platform's entry,
// their names and the end of the process; its lines go through SignalLine.
#pragma once

namespace ManSignal {

// Routes SIGABRT, SIGINT, SIGTERM, SIGFPE, SIGILL and SIGSEGV, in this order, to
// the platform's signal entry.
void route();

// "SIGINT", "SIGILL", "SIGFPE", "SIGSEGV", "SIGTERM", "SIGABRT"; null for others.
const char* name(int sig);
// True for the signals after which the process cannot go on (SIGFPE, SIGILL, SIGSEGV).
bool isFatal(int sig);

// Ends the process after a fatal signal; tests replace it (null restores abort).
using Abort = void (*)();
void setAbort(Abort abort);
void abortProcess();

}  // namespace ManSignal
