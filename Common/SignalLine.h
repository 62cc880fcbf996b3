#ifndef COMMON_SIGNALLINE_H
#define COMMON_SIGNALLINE_H

#include "ManLogLines.h"

// Log lines written from a signal handler: no lock, no allocation, no stdio.
// Each line is one `write` of a stack buffer with the toolkit's header, the
// local time taken from the toolkit's clock and the UTC offset of `prepare`.
namespace SignalLine {

// Takes the UTC offset of local time now; called at start, outside signals.
void prepare();
// Writes `text` when its kind passes the mask, as `log` would.
void write(const mess& code, const char* text);
// The same for the text `head` + `tail`, joined on the stack.
void write(const mess& code, const char* head, const char* tail);
// Writes `head` + ": pid=" + the calling thread's kernel id, as `processInfo`.
void processInfo(const mess& code, const char* head);

}  // namespace SignalLine

#endif
