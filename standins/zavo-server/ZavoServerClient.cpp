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

// Runs `serve` for device$property on the library's request thread and waits
// for the reply it gives to its promise.
template <class Serve>
ZavoServerReply request(const char* dev, const char* prop, int64_t waitMs, Serve serve) {
  auto promise = std::make_shared<std::promise<ZavoServerReply>>();
  std::future<ZavoServerReply> reply = promise->get_future();
  const std::string device(dev), property(prop);
  const bool posted = ServerLibrary::instance().post([promise, device, property, serve] {
    qelServer* server = theServer;
    qelProp* found = server != nullptr ? server->find(device.c_str(), property.c_str()) : nullptr;
    if (found == nullptr) {
      promise->set_value(failed("no property " + device + "$" + property));
      return;
    }
    serve(found, promise);
  });
  if (!posted) return failed("server not started");
  if (reply.wait_for(std::chrono::milliseconds(waitMs)) != std::future_status::ready) return failed("no reply");
  return reply.get();
}

}  // namespace

void ZavoServerInbox::push(ZavoServerReply reply) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Replies.push_back(std::move(reply));
  }
  m_Cv.notify_all();
}

bool ZavoServerInbox::next(ZavoServerReply& reply, int64_t waitMs) {
  std::unique_lock<std::mutex> lock(m_Mutex);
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

ZavoServerReply ZavoServerClient::read(const char* dev, const char* prop, int64_t waitMs) {
  return request(dev, prop, waitMs, [](qelProp* found, const auto& promise) {
    ZavoServerReply reply;
    reply.ok = ServerLibrary::readProperty(found, reply.data, reply.error);
    promise->set_value(std::move(reply));
  });
}

ZavoServerReply ZavoServerClient::set(const char* dev, const char* prop, const kivData& value, int64_t waitMs) {
  return request(dev, prop, waitMs, [value](qelProp* found, const auto& promise) {
    if ((found->direction() & 1) == 0) {
      promise->set_value(failed(std::string(found->name()) + " is not settable"));
      return;
    }
    auto set = std::make_unique<qelServer::SetRequest>();
    set->prop = found;
    set->request.data = value;
    set->answer = [promise](const std::string& error) {
      ZavoServerReply reply;
      reply.ok = error.empty();
      reply.error = error;
      promise->set_value(std::move(reply));
    };
    if (qelServer* server = theServer) server->queueSet(std::move(set));
  });
}

std::shared_ptr<ZavoServerInbox> ZavoServerClient::subscribe(const char* dev, const char* prop, std::string& error,
                                                             int64_t waitMs) {
  auto inbox = std::make_shared<ZavoServerInbox>();
  const ZavoServerReply reply = request(dev, prop, waitMs, [inbox](qelProp* found, const auto& promise) {
    ServerLibrary::instance().subscribe(found, inbox);
    ZavoServerReply subscribed;
    subscribed.ok = true;
    promise->set_value(std::move(subscribed));
  });
  if (!reply.ok) {
    error = reply.error;
    return nullptr;
  }
  return inbox;
}

void ZavoServerClient::unsubscribe(const std::shared_ptr<ZavoServerInbox>& inbox) {
  ServerLibrary::instance().unsubscribe(inbox);
}
