/*
 * Tests how kivReplyHandler dispatches failures. Each failure kind is passed to its own
 * handleException overload. By default these forward to handleError with the same request and
 * exception. ErrorRecorder logs what reaches handleError, and TimeOutRecorder also overrides the
 * kivTimeOut overload. The Ignoring handler shows that every callback can be called with no
 * overrides at all.
 */
#include "kivReplyHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kivData.h"
#include "kivIOError.h"
#include "kivRequest.h"

namespace {

// A minimal request: fixed property name, empty cycle selector, null device handle. The tests
// compare only its address.
class Request : public kivRequest {
 public:
  const char* getPropertyName() const override { return "Acquisition"; }
  const char* getCycleSelector() const override { return ""; }
  kivDeviceHandle* getDeviceHandle() const override { return nullptr; }
};

// One recorded call: the function reached, the exception's getType, and the request's address.
struct Call {
  std::string where;
  std::string type;
  const kivRequest* request;
};

// Records what reaches handleError, and optionally one overload of its own.
class ErrorRecorder : public kivReplyHandler {
 public:
  // Every overload that is not overridden is expected to end here.
  void handleError(const kivRequest& request, const kivException& exception) override {
    calls.push_back({"handleError", exception.getType(), &request});
  }
  std::vector<Call> calls;
};

// The using-declaration is needed because overriding one handleException would otherwise hide the
// base's other overloads, and the calls for other kinds would fail to compile.
class TimeOutRecorder : public ErrorRecorder {
 public:
  using kivReplyHandler::handleException;
  void handleException(const kivRequest& request, const kivTimeOut& exception) override {
    calls.push_back({"handleException", exception.getType(), &request});
  }
};

class Ignoring : public kivReplyHandler {};

using Deliver = std::function<void(kivReplyHandler&, const kivRequest&)>;

// Each failure kind, delivered to its own overload as the client library does.
const std::vector<std::pair<const char*, Deliver>>& everyFailure() {
  // Each lambda passes a temporary of one kind, so overload resolution picks the handleException
  // that takes that static type.
  static const std::vector<std::pair<const char*, Deliver>> failures = {
      {"kivBadParameter",
       [](kivReplyHandler& h, const kivRequest& r) { h.handleException(r, kivBadParameter("m")); }},
      {"kivTimeOut", [](kivReplyHandler& h, const kivRequest& r) { h.handleException(r, kivTimeOut("m")); }},
      {"kivNoConnection",
       [](kivReplyHandler& h, const kivRequest& r) { h.handleException(r, kivNoConnection("m")); }},
      {"kivIOError",
       [](kivReplyHandler& h, const kivRequest& r) { h.handleException(r, kivIOError("c", 1, "m")); }},
      {"kivInternalException",
       [](kivReplyHandler& h, const kivRequest& r) { h.handleException(r, kivInternalException("m")); }},
      {"kivAccessDenied",
       [](kivReplyHandler& h, const kivRequest& r) { h.handleException(r, kivAccessDenied("m")); }},
      {"kivBadToken",
       [](kivReplyHandler& h, const kivRequest& r) { h.handleException(r, kivBadToken("m")); }},
      {"kivTokenExpired",
       [](kivReplyHandler& h, const kivRequest& r) { h.handleException(r, kivTokenExpired("m")); }},
      {"kivLostUpdates",
       [](kivReplyHandler& h, const kivRequest& r) { h.handleException(r, kivLostUpdates("m", 2)); }},
  };
  return failures;
}

// Calls come back in table order, one per kind, each through handleError with the same request
// address.
TEST(kivReplyHandler, EveryFailureKindReachesHandleErrorWithItsKind) {
  const Request request;
  ErrorRecorder handler;
  for (const auto& failure : everyFailure()) failure.second(handler, request);
  ASSERT_EQ(handler.calls.size(), everyFailure().size());
  for (size_t i = 0; i < handler.calls.size(); ++i) {
    EXPECT_EQ(handler.calls[i].where, "handleError");
    EXPECT_EQ(handler.calls[i].type, everyFailure()[i].first);
    EXPECT_EQ(handler.calls[i].request, &request);
  }
}

// Only the kivTimeOut call lands in the override. Every other kind still goes through handleError.
TEST(kivReplyHandler, AnOverriddenOverloadTakesOnlyItsKind) {
  const Request request;
  TimeOutRecorder handler;
  for (const auto& failure : everyFailure()) failure.second(handler, request);
  ASSERT_EQ(handler.calls.size(), everyFailure().size());
  for (size_t i = 0; i < handler.calls.size(); ++i) {
    const bool timeOut = handler.calls[i].type == "kivTimeOut";
    EXPECT_EQ(handler.calls[i].where, timeOut ? "handleException" : "handleError");
  }
}

// There are no expectations here. The test passes if none of the default callbacks throws or
// crashes.
TEST(kivReplyHandler, WithoutOverridesEveryCallbackIsIgnored) {
  const Request request;
  const kivData data;
  Ignoring handler;
  kivReplyHandler& base = handler;
  base.handleReply(request, data);
  base.done(request);
  base.disconnected(request);
  base.reconnected(request);
  base.cancelled(request);
  base.handleError(request, kivException("m"));
  for (const auto& failure : everyFailure()) failure.second(base, request);
}

}  // namespace
