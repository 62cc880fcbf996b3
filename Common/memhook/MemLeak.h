#ifndef COMMON_MEMHOOK_MEMLEAK_H
#define COMMON_MEMHOOK_MEMLEAK_H

#include <cstdint>

// Memory statistics, a leak-hunting aid: while on, every call of malloc and
// calloc (allocations), realloc and free of the process is counted. Counting
// works in programs that link the counting library `memhook`; elsewhere
// `start_memhook` says once that it is not available.

// Turns counting on (kept on when it is); `with_init` clears the counters.
void start_memhook(bool with_init);
void stop_memhook();
void reset_memhook();
// Bytes in use on the heap (mallinfo2's uordblks, cut to 32 bits).
int32_t use_memhook();
// Prints the statistics block; `head` may be null.
void diag_memhook(const char* head);
// The message and a newline on standard output.
void memLog(const char* message);

#endif
