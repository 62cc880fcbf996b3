#ifndef COMMON_MANESCAPE_H
#define COMMON_MANESCAPE_H

#include "CharString.hxx"

// Outside text (a peer's reply, a plug-in's message, a file line, a value) made
// safe to join into a log line, so that it cannot break the line, move the
// cursor or forge a line of its own.
namespace ManEscape {

// Every byte below 0x20, 0x7F and every byte above 0x7E becomes "\xHH" (a
// backslash, a lower-case x and two upper-case hexadecimal digits); every other
// byte stays as it is, the backslash included. The result is printable ASCII,
// and escaping it again changes nothing. Null gives the empty text.
CharString forLog(const char* text);

}  // namespace ManEscape

#endif
