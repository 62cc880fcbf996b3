/*
 * Gives kivReplyHandler its default behaviour. The five reply and state callbacks do nothing, and
 * the nine handleException overloads each forward to handleError, which also does nothing. A
 * subclass can therefore override handleError alone to see every failure these overloads receive,
 * or override one overload to treat that kind separately.
 */
#include "kivReplyHandler.h"

#include "kivIOError.h"

void kivReplyHandler::handleReply(const kivRequest&, const kivData&) {}
void kivReplyHandler::done(const kivRequest&) {}
void kivReplyHandler::disconnected(const kivRequest&) {}
void kivReplyHandler::reconnected(const kivRequest&) {}
void kivReplyHandler::cancelled(const kivRequest&) {}

// clang-format off
void kivReplyHandler::handleException(const kivRequest& request, const kivBadParameter& exception) { handleError(request, exception); }
void kivReplyHandler::handleException(const kivRequest& request, const kivTimeOut& exception) { handleError(request, exception); }
void kivReplyHandler::handleException(const kivRequest& request, const kivNoConnection& exception) { handleError(request, exception); }
void kivReplyHandler::handleException(const kivRequest& request, const kivIOError& exception) { handleError(request, exception); }
void kivReplyHandler::handleException(const kivRequest& request, const kivInternalException& exception) { handleError(request, exception); }
// The overload is chosen by the exception's static type at the call. A kivAccessDenied lands here
// and not under kivNoPermission, which has no overload of its own.
void kivReplyHandler::handleException(const kivRequest& request, const kivAccessDenied& exception) { handleError(request, exception); }
void kivReplyHandler::handleException(const kivRequest& request, const kivBadToken& exception) { handleError(request, exception); }
void kivReplyHandler::handleException(const kivRequest& request, const kivTokenExpired& exception) { handleError(request, exception); }
void kivReplyHandler::handleException(const kivRequest& request, const kivLostUpdates& exception) { handleError(request, exception); }
// clang-format on

void kivReplyHandler::handleError(const kivRequest&, const kivException&) {}

kivReplyHandler::~kivReplyHandler() = default;
