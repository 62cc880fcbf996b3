/*
 * Turns a scripted reply failure into the matching kiv exception handed to a reply handler. It
 * also gives the name of the callback used, so the call record can be matched against it.
 */
#include "SimReplies.h"

#include "kivIOError.h"
#include "kivReplyHandler.h"

namespace {

// The category and code of a simulated input or output failure.
constexpr const char* kIOCategory = "sim";
// Every simulated input or output failure carries this one category and code; only the text
// differs.
constexpr int32_t kIOCode = 1;

}  // namespace

// Each kind but Error goes to handleException with its own exception type; Error alone goes to
// handleError with a plain kivException, which failureCallback mirrors.
void tellFailure(kivReplyHandler& reply, const kivRequest& request, SimReplyFailure failure, const char* text) {
  switch (failure) {
    case SimReplyFailure::BadParameter:
      reply.handleException(request, kivBadParameter(text));
      break;
    case SimReplyFailure::TimeOut:
      reply.handleException(request, kivTimeOut(text));
      break;
    case SimReplyFailure::NoConnection:
      reply.handleException(request, kivNoConnection(text));
      break;
    case SimReplyFailure::IOError:
      reply.handleException(request, kivIOError(kIOCategory, kIOCode, text));
      break;
    case SimReplyFailure::InternalException:
      reply.handleException(request, kivInternalException(text));
      break;
    case SimReplyFailure::AccessDenied:
      reply.handleException(request, kivAccessDenied(text));
      break;
    case SimReplyFailure::BadToken:
      reply.handleException(request, kivBadToken(text));
      break;
    case SimReplyFailure::TokenExpired:
      reply.handleException(request, kivTokenExpired(text));
      break;
    case SimReplyFailure::LostUpdates:
      // Lost updates are always reported with a count of 1.
      reply.handleException(request, kivLostUpdates(text, 1));
      break;
    case SimReplyFailure::Error:
      reply.handleError(request, kivException(text));
      break;
  }
}

const char* failureCallback(SimReplyFailure failure) {
  return failure == SimReplyFailure::Error ? "kivReplyHandler::handleError" : "kivReplyHandler::handleException";
}
