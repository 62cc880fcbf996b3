/*
 * Keeps a process-wide registry that maps each token's address to a handler of its expiration
 * listeners, plus one checker thread that sleeps until shortly before the earliest registered
 * expiration. A check moves the handlers of expired tokens into the in-flight multimap, calls
 * their listeners with no registry lock held, then drops them and recomputes the wait, so each
 * registration is told once. The static remove calls also reach in-flight handlers and then block
 * until no other thread is inside a matching listener call, so callers may free listeners and
 * tokens on return. Starts and stops are counted, and the thread lives until the last start is
 * matched.
 */
#include "ExpirationHandler.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <thread>

#include "RbacClock.h"
#include "RbacLog.h"
#include "TokenClass.h"

namespace RBAC {

namespace {

RBAC_UNIT_LOGGER();

const int64_t NO_DELAY_LIMIT = 2147483647;

// Sleeps until the earliest expiration comes near, or until the registry changes.
class ExpirationThread : public std::enable_shared_from_this<ExpirationThread> {
 public:
  // The closure holds its own shared_ptr, so the object stays alive until run returns, even after
  // the registry has released its pointer or the thread was detached.
  void start() {
    std::shared_ptr<ExpirationThread> self = shared_from_this();
    thread_ = std::thread([self] { self->run(); });
  }

  void setWaitDelay(int64_t delay) {
    std::lock_guard<std::mutex> lock(termMutex_);
    if (delay == waitDelay_) return;
    waitDelay_ = delay;
    delayChanged_ = true;
    termCondition_.notify_all();
  }

  int64_t waitDelay() {
    std::lock_guard<std::mutex> lock(termMutex_);
    return waitDelay_;
  }

  void stop() {
    {
      std::lock_guard<std::mutex> lock(termMutex_);
      terminate_ = true;
      termCondition_.notify_all();
    }
    // A listener may stop the checker from the checker thread itself.
    if (thread_.get_id() == std::this_thread::get_id()) {
      // Joining its own thread would fail, so the thread is detached; the closure's shared_ptr
      // keeps this object alive until run sees terminate_ and returns.
      thread_.detach();
    } else {
      thread_.join();
    }
  }

 private:
  // termMutex_ is released around the check because the check ends in updateWaitDelay, which calls
  // setWaitDelay on this object and locks termMutex_ again; holding it there would deadlock the
  // thread on itself.
  void run() {
    std::unique_lock<std::mutex> lock(termMutex_);
    while (!terminate_) {
      termCondition_.wait_for(lock, std::chrono::milliseconds(waitDelay_),
                              [this] { return terminate_ || delayChanged_; });
      if (terminate_) break;
      // Cleared before the check, so a delay change made by the check's own final updateWaitDelay
      // makes the next wait return at once and run one more check with the new delay.
      delayChanged_ = false;
      lock.unlock();
      try {
        ExpirationHandler::checkTokensForExpiration();
      } catch (const std::exception& e) {
        RBAC_ERROR_NOTHROW("Token expiration check failed: %s", e.what());
      } catch (...) {
        RBAC_ERROR_NOTHROW("Token expiration check failed");
      }
      lock.lock();
    }
  }

  std::mutex termMutex_;
  std::condition_variable termCondition_;
  bool terminate_ = false;
  bool delayChanged_ = false;
  int64_t waitDelay_ = NO_DELAY_LIMIT;
  std::thread thread_;
};

typedef std::shared_ptr<ExpirationHandler> HandlerPtr;

struct Registry {
  std::mutex handlerMutex;
  // Signalled whenever a listener call ends.
  std::condition_variable listenerDone;
  std::map<const TokenClass*, HandlerPtr> handlers;
  // Handlers taken out of the registry whose listeners are being told.
  std::multimap<const TokenClass*, HandlerPtr> notifying;
  int32_t instances = 0;
  std::shared_ptr<ExpirationThread> expirationThread;
};

// Never destroyed: tokens of static storage still reach it at exit.
Registry& registry() {
  static Registry* instance = new Registry;
  return *instance;
}

// Under handlerMutex.
void updateWaitDelay(Registry& r) {
  if (!r.expirationThread) return;
  int64_t earliest = NO_DELAY_LIMIT;
  for (const auto& entry : r.handlers)
    earliest = std::min<int64_t>(earliest, entry.first->getExpirationTime());
  int64_t delay = NO_DELAY_LIMIT;
  if (earliest != NO_DELAY_LIMIT) {
    // Example: an earliest expiration 1,000 s from now gives 1,000 - 30 = 970 s and a wait of
    // 970,000 ms; an expiration already past gives 0, so the check runs at once; the clamp to
    // 2,147,483 s keeps the product below NO_DELAY_LIMIT.
    const int64_t seconds = earliest - Clock::nowSeconds() - ExpirationHandler::EXPIRATION_TIME_DELAY;
    delay = std::min(std::max<int64_t>(seconds, 0), NO_DELAY_LIMIT / 1000) * 1000;
  }
  r.expirationThread->setWaitDelay(delay);
}

// Under handlerMutex: applies the action to every handler of the token that is being notified.
template <typename Action>
void forNotifyingHandlers(Registry& r, const TokenClass& token, Action action) {
  const auto range = r.notifying.equal_range(&token);
  for (auto it = range.first; it != range.second; ++it) action(*it->second);
}

}  // namespace

ExpirationHandler::ExpirationHandler(const TokenClass& token) : token_(&token) {}

ExpirationHandler::~ExpirationHandler() {
  removeAll();
}

void ExpirationHandler::addExpirationListener(ExpirationListener* listener) {
  if (listener == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  listeners_.push_back(listener);
}

void ExpirationHandler::removeExpirationListener(ExpirationListener* listener) {
  if (listener == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void ExpirationHandler::removeAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  listeners_.clear();
}

size_t ExpirationHandler::getListenerCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return listeners_.size();
}

bool ExpirationHandler::hasListener(ExpirationListener* listener) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end();
}

// Holds the registry lock except while a listener runs; the listener list is copied so changes
// during a call do not disturb the loop.
void ExpirationHandler::notifyExpiration() {
  Registry& r = registry();
  std::unique_lock<std::mutex> lock(r.handlerMutex);
  std::vector<ExpirationListener*> registered;
  {
    std::lock_guard<std::mutex> listLock(mutex_);
    registered = listeners_;
  }
  for (ExpirationListener* listener : registered) {
    // An earlier listener, or another thread, may have destroyed the token or removed this listener.
    if (token_ == nullptr) break;
    // Checked under the registry lock, which removers also hold, so a listener removed before this
    // point is not called, and a remover that arrives during the call waits for it to end.
    if (!hasListener(listener)) continue;
    const TokenClass& token = *token_;
    busyListener_ = listener;
    notifier_ = std::this_thread::get_id();
    lock.unlock();
    try {
      listener->tokenExpired(token);
    } catch (...) {
      // One listener's failure must not keep the others from being told.
    }
    lock.lock();
    busyListener_ = nullptr;
    r.listenerDone.notify_all();
  }
}

void ExpirationHandler::addExpirationListener(const TokenClass& token, ExpirationListener* listener) {
  if (listener == nullptr) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.handlerMutex);
  // operator[] creates an empty slot; only a fresh handler can bring a new earliest token, so only
  // then is the wait recomputed.
  HandlerPtr& handler = r.handlers[&token];
  if (!handler) {
    handler = std::make_shared<ExpirationHandler>(token);
    updateWaitDelay(r);
  }
  handler->addExpirationListener(listener);
}

void ExpirationHandler::removeExpirationListener(const TokenClass& token, ExpirationListener* listener) {
  Registry& r = registry();
  std::unique_lock<std::mutex> lock(r.handlerMutex);
  const auto it = r.handlers.find(&token);
  if (it != r.handlers.end()) {
    it->second->removeExpirationListener(listener);
    if (it->second->getListenerCount() == 0) {
      r.handlers.erase(it);
      updateWaitDelay(r);
    }
  }
  // Also removes the listener from in-flight handlers, so notifyExpiration skips it.
  forNotifyingHandlers(r, token, [listener](ExpirationHandler& h) { h.removeExpirationListener(listener); });
  // The caller may free the listener on return.
  waitForListenerCalls(lock, token, listener);
}

void ExpirationHandler::removeAll(const TokenClass& token) {
  Registry& r = registry();
  std::unique_lock<std::mutex> lock(r.handlerMutex);
  if (r.handlers.erase(&token) > 0) updateWaitDelay(r);
  // Nulling token_ makes notifyExpiration stop before its next listener call for this token.
  forNotifyingHandlers(r, token, [](ExpirationHandler& h) { h.token_ = nullptr; });
  // The token is about to be freed.
  waitForListenerCalls(lock, token, nullptr);
}

void ExpirationHandler::waitForListenerCalls(std::unique_lock<std::mutex>& lock, const TokenClass& token,
                                             ExpirationListener* listener) {
  Registry& r = registry();
  const std::thread::id self = std::this_thread::get_id();
  r.listenerDone.wait(lock, [&] {
    bool calling = false;
    forNotifyingHandlers(r, token, [&](ExpirationHandler& h) {
      const bool matches = h.busyListener_ != nullptr && (listener == nullptr || h.busyListener_ == listener);
      // Calls on this thread are ignored, so a listener that removes itself or destroys its token
      // from inside its own call does not wait on itself forever.
      calling = calling || (matches && h.notifier_ != self);
    });
    return !calling;
  });
}

void ExpirationHandler::startTokenChecker() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.handlerMutex);
  ++r.instances;
  if (!r.expirationThread) {
    r.expirationThread = std::make_shared<ExpirationThread>();
    r.expirationThread->start();
    // Tokens registered before the start are looked at from the start.
    updateWaitDelay(r);
  }
}

void ExpirationHandler::stopTokenChecker() {
  Registry& r = registry();
  std::shared_ptr<ExpirationThread> stopping;
  {
    std::lock_guard<std::mutex> lock(r.handlerMutex);
    // A stop with no running checker changes nothing; with two starts, the first stop only lowers
    // the count to 1 and the thread keeps running.
    if (r.expirationThread && --r.instances <= 0) {
      r.instances = 0;
      stopping.swap(r.expirationThread);
    }
  }
  // Outside handlerMutex: the checker takes it while it checks.
  if (stopping) stopping->stop();
}

int64_t ExpirationHandler::getWaitDelay() {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.handlerMutex);
  return r.expirationThread ? r.expirationThread->waitDelay() : -1;
}

void ExpirationHandler::checkTokensForExpiration() {
  Registry& r = registry();
  std::vector<HandlerPtr> expired;
  {
    std::lock_guard<std::mutex> lock(r.handlerMutex);
    for (auto it = r.handlers.begin(); it != r.handlers.end();) {
      // Example with expiry T: the checker wakes at T - 30, when 30 s remain, which lies inside
      // the 40-second frame, so the token counts as expired on that pass.
      if (it->first->isTokenExpired(EXPIRATION_TIME_FRAME)) {
        // The local copy keeps each handler alive through notification; the multimap entry lets
        // removers reach it meanwhile.
        expired.push_back(it->second);
        r.notifying.emplace(it->first, it->second);
        it = r.handlers.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (const HandlerPtr& handler : expired) handler->notifyExpiration();

  std::lock_guard<std::mutex> lock(r.handlerMutex);
  for (auto it = r.notifying.begin(); it != r.notifying.end();) {
    // Entries are matched by handler pointer, so only those of this check are erased.
    if (std::find(expired.begin(), expired.end(), it->second) != expired.end()) {
      it = r.notifying.erase(it);
    } else {
      ++it;
    }
  }
  // Also after a check that found nothing: the wait is clamped, so the earliest expiry may lie beyond it.
  updateWaitDelay(r);
}

}  // namespace RBAC
