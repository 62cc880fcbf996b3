// Mirelow's program-wide state: the options, the manager number, the manager object
// and the hold flag (the stop flag `s_Exit` is the toolkit's, ManHooks.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "CharString.hxx"

class ManRoot;

extern CharString g_rootManDpe;   // -db: the manager's own datapoint
extern CharString g_rootAuthor;   // -author: the identity handed to the plug-in
extern CharString g_rootLibrary;  // -lib: the plug-in library's name
extern int32_t g_rootManNum;      // the manager number the platform reports
extern ManRoot* theRoot;
// While set, gathering and sending pause and archive commands are applied.
extern std::atomic<bool> s_Hold;

// The defaults of the options.
inline constexpr const char* DEFAULT_AUTHOR = "tevarmol:no_benchmark";
inline constexpr const char* DEFAULT_LIBRARY = "libYundLogging";

// The debug mask (`Settings.man_ShowStatistics`) that selects log lines by their bits.
extern std::atomic<uint32_t> g_rootDebugMask;
