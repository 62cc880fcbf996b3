#ifndef ZAVO_CLIENT_QELHANDLER_H
#define ZAVO_CLIENT_QELHANDLER_H

#include "CharString.hxx"

class kivData;
class kivDeviceHandle;
class kivKivService;
class kivReplyHandler;

// The middleware service handle of one device property, base of the driver's
// connection. The driver fills the names before qelHandle; the handle owns
// the texts (array new), the context data and the reply handler.
//
// Failures throw qelHandlerEx, or qelHandlerExCrit when critical (an unknown
// device). Destruction stops the handle's deliveries first, waiting for one
// that runs on a library thread: its owner must not hold a lock that the
// reply handler takes.
class qelHandler {
 public:
  qelHandler();
  qelHandler(const qelHandler&) = delete;
  qelHandler& operator=(const qelHandler&) = delete;
  virtual ~qelHandler();

  // Opens the middleware service with the server names and test server;
  // `info` receives a text describing it.
  static kivKivService* qelInit(const char* names, const char* testServer, CharString& info);

  // Opens the device handle; nothing when it is open.
  void qelHandle();
  // Keeps `context` as m_ContextData (the handle's from now on, also when the
  // call throws).
  void qelSetContext(kivData* context);
  // Returns when the device has taken the set.
  void qelSetSync(const kivData& request);
  // Copies the request; completes through m_Reply's done or a failure.
  void qelSetAsync(const kivData& request);

  kivDeviceHandle* m_Handle;
  kivReplyHandler* m_Reply;
  char* m_Device;
  char* m_Property;
  char* m_Cycle;
  bool m_OnChange;
  bool m_RbacFlag;
  kivData* m_ContextData;
};

#endif
