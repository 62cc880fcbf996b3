#ifndef ZAVO_RBAC_EXPIRATIONHANDLER_H
#define ZAVO_RBAC_EXPIRATIONHANDLER_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "ExpirationListener.h"

namespace RBAC {

class TokenClass;

// The expiration listeners of one token, kept in a process-wide registry; a checker thread, run between
// startTokenChecker and stopTokenChecker, tells them when their token expires.
class ExpirationHandler {
 public:
  // A token counts as expired this many seconds before its expiration time.
  static const int32_t EXPIRATION_TIME_FRAME = 40;
  // The checker wakes this many seconds before the earliest expiration time.
  static const int32_t EXPIRATION_TIME_DELAY = 30;

  explicit ExpirationHandler(const TokenClass& token);
  ~ExpirationHandler();
  ExpirationHandler(const ExpirationHandler&) = delete;
  ExpirationHandler& operator=(const ExpirationHandler&) = delete;

  void addExpirationListener(ExpirationListener* listener);
  // Removes every registration of the listener.
  void removeExpirationListener(ExpirationListener* listener);
  void removeAll();
  // Calls every listener with the token; a listener's exception does not stop the others.
  void notifyExpiration();
  size_t getListenerCount() const;

  static void addExpirationListener(const TokenClass& token, ExpirationListener* listener);
  static void removeExpirationListener(const TokenClass& token, ExpirationListener* listener);
  // Called by every token's destructor: afterwards no listener is called with the token.
  static void removeAll(const TokenClass& token);
  static void startTokenChecker();
  // Stops and joins the checker when the last start is matched.
  static void stopTokenChecker();
  // Notifies the listeners of every expired token and drops their handlers.
  static void checkTokensForExpiration();
  // For tests: the checker's wait in milliseconds, -1 while no checker runs.
  static int64_t getWaitDelay();

 private:
  bool hasListener(ExpirationListener* listener) const;
  // Under the registry's lock: waits until no handler of the token calls the listener (any listener
  // for null) on another thread.
  static void waitForListenerCalls(std::unique_lock<std::mutex>& lock, const TokenClass& token,
                                   ExpirationListener* listener);

  // The three below are guarded by the registry's lock; no lock is held while a listener runs,
  // so a listener may use the registry and even destroy its token.
  const TokenClass* token_;  // null once the token is being destroyed
  ExpirationListener* busyListener_ = nullptr;
  std::thread::id notifier_;

  std::vector<ExpirationListener*> listeners_;
  mutable std::mutex mutex_;
};

}  // namespace RBAC

#endif
