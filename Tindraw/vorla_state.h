// The settings of the alarm interface and the hooks tests use.
#ifndef TINDRAW_VORLA_STATE_H
#define TINDRAW_VORLA_STATE_H

#include <cstdint>

int32_t vorla_timeout_seconds();
// The last diagnostic text of the alarm interface.
const char* vorla_diagnostic();

// Every unit of the library back to its state at load.
void tindraw_reset();

#endif
