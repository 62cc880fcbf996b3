#ifndef COMMON_MANLOGLINES_H
#define COMMON_MANLOGLINES_H

#include <cstdint>

#include "CharString.hxx"
#include "ManClock.h"
#include "ManHooks.h"

// The kind of a log line: a message type and category bits.
struct mess {
  int16_t type;  // 0 none (never written), 1 INFO, 2 WARN, 3 ERRO, 4 STAT
  int32_t id;    // category bits; all bits set: written whatever the mask
};

// Category bits of a kind that is written whatever the program's mask.
constexpr int32_t MESS_ALL_IDS = static_cast<int32_t>(0xFFFFFFFF);

constexpr mess TYP_NO = {0, 0};
constexpr mess TYP_ANY = {1, MESS_ALL_IDS};
constexpr mess ITYP_ANY = {1, MESS_ALL_IDS};
constexpr mess STYP_ANY = {4, MESS_ALL_IDS};
constexpr mess WTYP_ANY = {2, MESS_ALL_IDS};
constexpr mess ETYP_ANY = {3, MESS_ALL_IDS};

namespace ManLogDetail {
// True when a message of the kind is written: its type is not 0 and its bits
// pass the program's mask (all bits always pass).
inline bool passes(const mess& code) {
  return code.type != 0 && (code.id == MESS_ALL_IDS || writeMask(code.id));
}
// Writes a message whose kind passed, with the header when it is longer than
// one character.
void writePassed(const mess& code, const CharString& message, bool with_lock);
}  // namespace ManLogDetail

// Writes `message` when its kind passes (see `ManLogDetail::passes`), with the
// header of `messType`; `with_lock` takes the program's log lock around the
// write. The kind is tested before any text is built, inline, so a filtered
// message costs the mask test alone.
void log(const mess& code, CharString message, bool with_lock);
inline void log(const mess& code, const char* message, bool with_lock) {
  if (ManLogDetail::passes(code)) ManLogDetail::writePassed(code, CharString(message), with_lock);
}
// The same; `pvss_message` is not used.
void log(const mess& code, int pvss_message, CharString message, bool with_lock);
inline void log(const mess& code, int, const char* message, bool with_lock) {
  log(code, message, with_lock);
}
// Writes the text as it stands: no test, no header.
void log(CharString message, bool with_lock);

// The message and one newline to standard output, flushed.
void writeLog(const char* message, bool with_lock);

// "(INFO", "(WARN", "(ERRO" or "(STAT", " at ", the local time of now and
// ") "; the empty text for any other type.
CharString messType(const mess& code);

// Logs "<head>: pid=<kernel thread id of the caller>".
void processInfo(const mess& code, const char* head, bool with_lock);

// The configuration banner on standard output, without lock, header or mask.
void managerInfo(const char* head);

#endif
