// Mirelow's log kinds, the event codes it writes to State.ev_MessageOut and the
// state codes it writes to State.st_StateOut.
#pragma once

#include <cstdint>

#include "ManLogLines.h"

// Kinds besides the toolkit's *_ANY; their bits select lines through the debug mask.
constexpr mess ITYP_CONFIG = {1, 0x1};
constexpr mess ITYP_GATHER = {1, 0x2};
constexpr mess ITYP_DST = {1, 0x4};
constexpr mess STYP_SQL = {4, 0x10000};
constexpr mess STYP_CYCLE = {4, 0x20000};
constexpr mess STYP_SENDER = {4, 0x40000};

// Event codes.
enum ManEvent : int32_t {
  EV_CLEAR = 10000,
  EV_STARTED = 10001,
  EV_FINISHED = 10002,
  EV_SUSPENDED = 10003,
  EV_SEND_FILE = 10152,
  EV_SEND_REPEAT = 10153,
  EV_SEND_CONN = 10170,
  EV_CONFIG = 10210,
  EV_DATAPOINT = 10212,
  EV_REGISTER = 10213,
  EV_ARCHIVE = 10215,
  EV_TIMERANGE = 10216,
  EV_METADATA = 10250,
  EV_SENDER_THREAD = 10260,
  EV_SEND_STOP = 10361,
  EV_SEND_TIMEOUT = 10362,
};

// State codes.
enum ManState : int32_t {
  ST_NONE = 0,
  ST_FORCE = 999,  // remembered only, so that the next state is written
  ST_ONLINE = 1000,
  ST_READY = 1010,
  ST_SENDING = 1020,
  ST_QUERY_SENT = 1030,
  ST_QUERY_ANSWERED = 1031,
  ST_FINISHED = 1090,
  ST_SUSPENDED = 1200,
  ST_STARTED = 10000,
};

// Commands on State.st_CommandIn.
enum ManCommand : int32_t {
  CMD_RANGE = 10,       // manager: re-read settings; archive: gather one range
  CMD_CONTINUOUS = 20,  // manager: as 10 and send metadata; archive: gather continuously
  CMD_OFFLINE = 30,
  CMD_DROP_QUEUE = 40,
  CMD_EXIT = 99,
  CMD_HOLD = 100,
};
