#ifndef ZAVO_KIV_KIVREPLYHANDLER_H
#define ZAVO_KIV_KIVREPLYHANDLER_H

#include "kivException.h"

class kivData;
class kivIOError;
class kivRequest;

// Callbacks of asynchronous device requests, called on the client library's
// own threads. Every operation has a default: replies and state changes are
// ignored, and each failure kind goes on to handleError.
class kivReplyHandler {
 public:
  virtual void handleReply(const kivRequest& request, const kivData& value);
  virtual void done(const kivRequest& request);
  virtual void disconnected(const kivRequest& request);
  virtual void reconnected(const kivRequest& request);
  virtual void cancelled(const kivRequest& request);
  virtual void handleException(const kivRequest& request, const kivBadParameter& exception);
  virtual void handleException(const kivRequest& request, const kivTimeOut& exception);
  virtual void handleException(const kivRequest& request, const kivNoConnection& exception);
  virtual void handleException(const kivRequest& request, const kivIOError& exception);
  virtual void handleException(const kivRequest& request, const kivInternalException& exception);
  virtual void handleException(const kivRequest& request, const kivAccessDenied& exception);
  virtual void handleException(const kivRequest& request, const kivBadToken& exception);
  virtual void handleException(const kivRequest& request, const kivTokenExpired& exception);
  virtual void handleException(const kivRequest& request, const kivLostUpdates& exception);
  virtual void handleError(const kivRequest& request, const kivException& exception);

  // Public: the client library's handle deletes its reply handler through this base.
  virtual ~kivReplyHandler();

 protected:
  kivReplyHandler() = default;
};

#endif
