// The process's own limit of open files: each line client is one.
#pragma once

#include <sys/resource.h>

// Raises the process's limit of open files towards `wanted`, as far as the system's limit for
// it allows; the limit then in force (0 when it cannot be read).
rlim_t raiseOpenFileLimit(rlim_t wanted);
