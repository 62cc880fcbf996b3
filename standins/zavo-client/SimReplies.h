#ifndef ZAVO_CLIENT_SIMREPLIES_H
#define ZAVO_CLIENT_SIMREPLIES_H

#include "ZavoSim.h"

class kivReplyHandler;
class kivRequest;

// Tells the handler of the failure through the matching handleException
// operation, or handleError for SimReplyFailure::Error.
void tellFailure(kivReplyHandler& reply, const kivRequest& request, SimReplyFailure failure, const char* text);
// The name of the operation tellFailure calls, as the call record spells it.
const char* failureCallback(SimReplyFailure failure);

#endif
