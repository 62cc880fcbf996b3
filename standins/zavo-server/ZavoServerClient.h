// In-process middleware clients of the server stand-in, for tests and the
// demo. Callable from any thread; every wait is bounded by real time, as a
// guard against a test that would otherwise hang.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "kivData.h"

// The answer to a request, or one notification of a subscription.
struct ZavoServerReply {
  bool ok = false;
  kivData data;
  std::string error;  // why the request failed
};

// Where the notifications of one subscription go. `push` is called on the library's
// update thread and must not block.
class ZavoServerSubscriber {
 public:
  virtual ~ZavoServerSubscriber() = default;
  virtual void push(ZavoServerReply reply) = 0;
};

// The notifications of one subscription, oldest first.
class ZavoServerInbox : public ZavoServerSubscriber {
 public:
  void push(ZavoServerReply reply) override;
  // False when nothing arrived within `waitMs`.
  bool next(ZavoServerReply& reply, int64_t waitMs);
  size_t size() const;

 private:
  mutable std::mutex m_Mutex;
  std::condition_variable m_Cv;
  std::deque<ZavoServerReply> m_Replies;
};

class ZavoServerClient {
 public:
  static constexpr int64_t DEFAULT_WAIT_MS = 5000;

  // The requests without waiting: `done` gets the reply once, on the library's request
  // thread or, for a set, on the manager's thread that finishes it; it must not block.
  // False, without a call of `done`, when the server is not started.
  using Done = std::function<void(ZavoServerReply reply)>;
  static bool readAsync(const std::string& dev, const std::string& prop, Done done);
  static bool setAsync(const std::string& dev, const std::string& prop, const kivData& value, Done done);
  static bool subscribeAsync(const std::string& dev, const std::string& prop,
                             std::shared_ptr<ZavoServerSubscriber> subscriber, Done done);
  static void unsubscribe(const std::shared_ptr<ZavoServerSubscriber>& subscriber);

  // Reads device$property through the property's data access.
  static ZavoServerReply read(const char* dev, const char* prop, int64_t waitMs = DEFAULT_WAIT_MS);
  // Sets device$property and waits until the manager has finished the set.
  static ZavoServerReply set(const char* dev, const char* prop, const kivData& value,
                             int64_t waitMs = DEFAULT_WAIT_MS);
  // Subscribes to device$property; null with `error` filled when refused.
  static std::shared_ptr<ZavoServerInbox> subscribe(const char* dev, const char* prop, std::string& error,
                                                    int64_t waitMs = DEFAULT_WAIT_MS);
};
