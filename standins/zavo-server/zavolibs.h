// Stand-in for the middleware server library: its entry points, the globals
// that the server manager fills from its settings, and the log kinds of its
// header. The library also carries the toolkit hooks the manager uses
// (`writeLock`, `writeUnlock`, `writeMask`, `pvssLock`, `pvssUnlock`, `s_Exit`).
#pragma once

#include <atomic>
#include <cstdint>

#include "CharString.hxx"
#include "ManLogLines.h"
#include "QelFilter.h"

class apmDataAccess;
class qelServer;

// Log kinds declared by the library's header.
constexpr mess ITYP_DEBUGINFO = {1, 0x1};
constexpr mess STYP_MANGENERAL = {4, 0x10000};

// Name of the library's own configuration file (`-cfg`).
extern CharString g_sConfigFile;
// Set when reading the description file failed; stops the alive counter.
extern std::atomic<bool> s_Stop;
// The library's server, null until `zavolibsInit` has created it.
extern std::atomic<qelServer*> theServer;

// Settings the manager hands over. The live ones are written under
// `pvssLock`, which the library's threads take to read them.
extern int64_t g_manLockDataPeriod;
extern int g_manMaxAsyncUpdates;
extern CharString g_zavoNames;
extern CharString g_zavoServer;
// Tag names of every published property; null for the empty name. Array new.
extern char* g_zavoDataTagName;
extern char* g_zavoTimeTagName;
// The log mask: the categories whose lines are written.
extern std::atomic<int32_t> g_logShowStatistics;
// Period of the statistics block, in seconds.
extern int64_t g_logInTimePeriod;
extern CharString g_zavoRbac;
extern CharString g_zavoClass;
// Address filter of the library's traces.
extern qelFilt g_logFilter;

// Sets the library up and creates its server (at once, or later when a test
// holds the creation back).
void zavolibsInit(int argc, char** argv);
// The library's log options in the form of the manager's log settings; empty
// when there is nothing to write back.
CharString zavolibsGetArgs();
// Starts the library's threads: client requests are served from now on.
void zavolibsStart();
// Stops serving and joins the library's threads; also when nothing started.
void zavolibsStop();
// The property of `access` is served through it from now on.
void zavolibsAttachDda2Prop(apmDataAccess* access);
