#ifndef ZAVO_CLIENT_KIVKIVSERVICE_H
#define ZAVO_CLIENT_KIVKIVSERVICE_H

#include <vector>

// The opened middleware service (qelHandler::qelInit); the library owns it.
class kivKivService {
 public:
  kivKivService() = default;
  kivKivService(const kivKivService&) = delete;
  kivKivService& operator=(const kivKivService&) = delete;

  // Hands the application's raw token bytes to the service; throws
  // kivNoPermission or kivInternalException when the service refuses them.
  void setRBACToken(const std::vector<signed char>& token);
};

#endif
