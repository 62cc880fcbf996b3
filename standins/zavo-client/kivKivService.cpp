/*
 * Passes the application's token bytes straight on to the shared simulated library instance.
 */
#include "kivKivService.h"

#include "SimLibrary.h"

void kivKivService::setRBACToken(const std::vector<signed char>& token) {
  SimLibrary::instance().takeToken(token);
}
