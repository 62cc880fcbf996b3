/*
 * Turns client requests into tasks on the server library's request thread, and the blocking forms
 * wait on a promise for the single reply. Each async call goes through `post`, which looks up
 * device$property on the current server and answers "no property" itself when the lookup finds
 * nothing. A read is answered on the request thread. A set is queued on the server and answered
 * when the manager finishes or drops it. A subscription registers its subscriber with the library
 * before answering. Inboxes collect notifications under their own mutex for a reader that waits
 * with a time limit.
 */
#include "ZavoServerClient.h"

#include <chrono>
#include <future>

#include "ServerLibrary.h"
#include "qelServer.h"
#include "zavolibs.h"

namespace {

ZavoServerReply failed(const std::string& error) {
  ZavoServerReply reply;
  reply.error = error;
  return reply;
}

// Runs `serve` for device$property on the library's request thread, which answers
// `done` itself when there is no such property.
template <class Serve>
bool post(const std::string& dev, const std::string& prop, const ZavoServerClient::Done& done, Serve serve) {
  // The task captures the names, `done` and `serve` by value because it runs later on the request
  // thread, after the caller's frame may be gone.
  return ServerLibrary::instance().post([dev, prop, done, serve] {
    // Reads the global server once; while it is null (creation held or reset), the lookup yields
    // null and the request fails as "no property".
    qelServer* server = theServer;
    qelProp* found = server != nullptr ? server->find(dev.c_str(), prop.c_str()) : nullptr;
    if (found == nullptr) {
      done(failed("no property " + dev + "$" + prop));
      return;
    }
    serve(found);
  });
}

// Waits for the reply of a request made with `start`.
template <class Start>
ZavoServerReply waited(int64_t waitMs, Start start) {
  // The promise is shared with the callback so that a reply arriving after a timed-out wait still
  // sets a live promise, which no one then reads.
  auto promise = std::make_shared<std::promise<ZavoServerReply>>();
  std::future<ZavoServerReply> reply = promise->get_future();
  // A false start means `done` was never called, so the caller fails at once and does not wait out
  // `waitMs`.
  if (!start([promise](ZavoServerReply answer) { promise->set_value(std::move(answer)); })) {
    return failed("server not started");
  }
  // A timeout reports "no reply", but the posted request may still run and complete later.
  if (reply.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready) return failed("no reply");
  return reply.get();
}

}  // namespace

void ZavoServerInbox::push(ZavoServerReply reply) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Replies.push_back(std::move(reply));
  }
  // Notifies after the lock is released, so the woken reader can take the lock at once.
  m_Cv.notify_all();
}

bool ZavoServerInbox::next(ZavoServerReply& reply, int64_t waitMs) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  // The predicate is rechecked on each wakeup, so a false result means the deque was still empty
  // when `waitMs` ran out.
  if (!m_Cv.wait_for(lock, std::chrono::milliseconds(waitMs), [this] { return !m_Replies.empty(); })) {
    return false;
  }
  reply = std::move(m_Replies.front());
  m_Replies.pop_front();
  return true;
}

size_t ZavoServerInbox::size() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return m_Replies.size();
}

bool ZavoServerClient::readAsync(const std::string& dev, const std::string& prop, Done done) {
  return post(dev, prop, done, [done](qelProp* found) {
    ZavoServerReply reply;
    reply.ok = ServerLibrary::readProperty(found, reply.data, reply.error);
    done(std::move(reply));
  });
}

bool ZavoServerClient::setAsync(const std::string& dev, const std::string& prop, const kivData& value, Done done) {
  return post(dev, prop, done, [value, done](qelProp* found) {
    // Only bit 1 allows a set: direction 1 or 3 passes, while 2 gives 2 & 1 = 0 and is refused.
    if ((found->direction() & 1) == 0) {
      done(failed(std::string(found->name()) + " is not settable"));
      return;
    }
    auto set = std::make_unique<qelServer::SetRequest>();
    set->prop = found;
    set->request.data = value;
    // Called once, by `finishSet` with an empty text (success) or by `dropSets` with its error.
    set->answer = [done](const std::string& error) {
      ZavoServerReply reply;
      reply.ok = error.empty();
      reply.error = error;
      done(std::move(reply));
    };
    if (qelServer* server = theServer) server->queueSet(std::move(set));
  });
}

bool ZavoServerClient::subscribeAsync(const std::string& dev, const std::string& prop,
                                      std::shared_ptr<ZavoServerSubscriber> subscriber, Done done) {
  return post(dev, prop, done, [subscriber, done](qelProp* found) {
    // Registers the subscriber before the ok reply, so any update queued after the reply reaches
    // it.
    ServerLibrary::instance().subscribe(found, subscriber);
    ZavoServerReply subscribed;
    subscribed.ok = true;
    done(std::move(subscribed));
  });
}

void ZavoServerClient::unsubscribe(const std::shared_ptr<ZavoServerSubscriber>& subscriber) {
  ServerLibrary::instance().unsubscribe(subscriber);
}

ZavoServerReply ZavoServerClient::read(const char* dev, const char* prop, int64_t waitMs) {
  // `start` runs inside `waited`, so capturing by reference suffices; the const char* names become
  // the strings that the task copies.
  return waited(waitMs, [&](Done done) { return readAsync(dev, prop, std::move(done)); });
}

ZavoServerReply ZavoServerClient::set(const char* dev, const char* prop, const kivData& value, int64_t waitMs) {
  return waited(waitMs, [&](Done done) { return setAsync(dev, prop, value, std::move(done)); });
}

std::shared_ptr<ZavoServerInbox> ZavoServerClient::subscribe(const char* dev, const char* prop, std::string& error,
                                                             int64_t waitMs) {
  auto inbox = std::make_shared<ZavoServerInbox>();
  const ZavoServerReply reply =
      waited(waitMs, [&](Done done) { return subscribeAsync(dev, prop, inbox, std::move(done)); });
  // On refusal or timeout the inbox is not returned; the error text goes to the caller.
  if (!reply.ok) {
    error = reply.error;
    return nullptr;
  }
  return inbox;
}
