#ifndef ZAVO_CLIENT_QELLIB_H
#define ZAVO_CLIENT_QELLIB_H

// The client library's header: its records, handle, service, methods and the
// driver interface, and the library's entry points.

#include "apm.h"
#include "imapHw2Kiv.h"
#include "iqelDriver.h"
#include "iqelProp.h"
#include "kivKivService.h"
#include "kivRequest.h"
#include "qelHandler.h"
#include "qelTag.h"
#include "tcm.h"

// Binds the library to the driver; once, before any look-up.
void qellib_Init(iqelDriver* driver);
// The library's help text.
const char* qellib_Help();
// The identifier of an access method; below 0 when unknown.
int qellib_apmInfo(const char* name);
// The name of an access method; null when unknown.
const char* qellib_apmInfo(int id);
// The identifier of a tag conversion method; below 0 when unknown.
int qellib_tcmInfo(const char* name);
// A new tag conversion method (the caller's); ManException for an unknown one.
tcm* qellib_tcmCreate(int id, const char* argument);
// Makes the access method `id` for the property into the slot, releasing the
// one there after; the property is used during the call only. Throws
// ManException.
void qellib_apmCreate(apm*& slot, int id, const iqelProp* prop);

#endif
