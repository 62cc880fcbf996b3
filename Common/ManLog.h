#ifndef COMMON_MANLOG_H
#define COMMON_MANLOG_H

// Log lines of the managers and their statistics blocks.
#include "ManLogLines.h"
#include "ManStat.h"

#endif
