/* C interface through which an alarm source reports fault states to the
 * alarm service. Calls must not overlap: the library keeps its state in
 * process-wide globals and has no threads. */
#ifndef TINDRAW_VORLA_H
#define TINDRAW_VORLA_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#ifdef TINDRAW_BUILDING
#define VORLA_API __declspec(dllexport)
#elif defined(TINDRAW_STATIC) /* the library's code linked into a test program */
#define VORLA_API
#else
#define VORLA_API __declspec(dllimport)
#endif
#define VORLA_CALL __cdecl
#else
#define VORLA_API __attribute__((visibility("default")))
#define VORLA_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
  VORLA_ACTIVE = 0,
  VORLA_TERMINATE = 1,
  VORLA_CHANGE = 2,
  VORLA_INSTANT = 3,
  /* Set by vorla_init_faultstate: not yet set, refused by a push. */
  VORLA_DESCRIPTOR_UNSET = 4
};

/* One fault state; a push reads every field and writes none. Text fields are
 * read up to their size even without a terminating zero byte. */
typedef struct vorla_faultstate {
  char family[32];
  char member[32];
  int32_t code;
  int32_t descriptor;
  int32_t user_timestamp_seconds;
  int32_t user_timestamp_microseconds;
  int32_t user_property_count;
  char (*user_property_names)[32];
  char (*user_property_values)[128];
} vorla_faultstate;

/* Seconds and microseconds, both 32 bits wide: on Windows the Windows
 * Sockets timeval itself, elsewhere a record of the same layout. */
#ifdef _WIN32
struct timeval;
typedef struct timeval vorla_timeval;
#else
typedef struct vorla_timeval {
  int32_t tv_sec;
  int32_t tv_usec;
} vorla_timeval;
#endif

/* Reads the settings and starts the message client: servers is a comma
 * separated list of host:port brokers. JMS_SERVERS, JMS_USER or JMS_USERNAME
 * and JMS_PASSWORD of the environment win over the arguments; null arguments
 * give the built-in defaults. timeout is in seconds, 0 (or less) gives 3.
 * Returns 0, or -1 when the message client cannot start. Resolving the
 * brokers' names may take the name resolver's own time-out per broker. */
VORLA_API int VORLA_CALL vorla_init(const char* servers, const char* user, const char* password, int timeout);

/* Clears a record: no texts, code 0, descriptor VORLA_DESCRIPTOR_UNSET, user
 * time stamp now, no user properties. */
VORLA_API void VORLA_CALL vorla_init_faultstate(vorla_faultstate* state);

/* Publishes the count records as one message (vorla_push_active_list marks it
 * as the complete list of active faults). Returns 0 when a broker
 * acknowledged it, else -1 with the reasons in vorla_getlasterror.
 * Blocks: every broker of the list may be tried once, and each broker tried
 * costs up to two time-outs (connect, then send and reply) plus the name
 * resolver's own time-out, which the timeout setting does not bound. */
VORLA_API int VORLA_CALL vorla_push(int count, const vorla_faultstate* states, const char* source);
VORLA_API int VORLA_CALL vorla_push_active_list(int count, const vorla_faultstate* states,
                                                const char* source);

/* Writes the current time (seconds truncated to 32 bits, milliseconds as
 * microseconds). */
VORLA_API void VORLA_CALL vorla_gettimeofday_or_zero(vorla_timeval* now);

/* Returns the three-digit error codes collected since the last call and, when
 * a push failed, after a space when codes precede it, its reason: the last
 * broker tried and what it answered, "broker <host>:<port>: <status line>" or
 * "no answer", "refused", "not HTTP", "unknown host". Clears both; the text
 * (at most 255 characters) stays valid until the next call. */
VORLA_API const char* VORLA_CALL vorla_getlasterror(void);

#ifdef __cplusplus
}
#endif

#endif
