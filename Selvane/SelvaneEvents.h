#ifndef SELVANE_SELVANEEVENTS_H
#define SELVANE_SELVANEEVENTS_H

// Event numbers of Selvane's log lines; passed with the text, never printed.
constexpr int EV_INITIALIZING = 10002;
constexpr int EV_SUSPENDED = 10003;
constexpr int EV_CONVERSION = 10010;
constexpr int EV_CONFIG_FILE = 10210;
constexpr int EV_DPE_ACCESS = 10212;
constexpr int EV_DPE_CONNECTION = 10213;

#endif
