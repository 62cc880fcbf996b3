// Stand-in for the middleware server library's object tree: the server, its
// devices and their properties. The library owns them all; a property owns
// the data access attached to it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "NamedList.h"
#include "kivData.h"

class apmDataAccess;
class qelServer;

// One published property of a device.
class qelProp {
 public:
  // A client set waiting in the server's set queue: the value the client set
  // and a second container handed on to the data access.
  struct kiv_set {
    kivData data;
    kivData context;
  };

  qelProp(const char* name, int devIndex, qelServer& server);
  ~qelProp();
  qelProp(const qelProp&) = delete;
  qelProp& operator=(const qelProp&) = delete;

  const char* name() const { return m_Name.c_str(); }
  int dev() const { return m_DevIndex; }

  // 1 "in", 2 "out", 3 "in/out"; client sets need bit 1.
  int direction() const { return m_Direction; }
  void direction(int direction) { m_Direction = direction; }
  // The manager's index of the property's description.
  int desc() const { return m_DescIndex; }
  void desc(int index) { m_DescIndex = index; }

  // The data access serving the property; it belongs to the property.
  apmDataAccess* apm() const { return m_Apm; }
  void apm(apmDataAccess* access);

  // Takes over `data` (null stands for an empty container) and queues it for
  // the subscribers; may throw `srvPropEx` or `srvEx`.
  void update(kivData* data);

 private:
  std::string m_Name;
  int m_DevIndex;
  qelServer& m_Server;
  std::atomic<int> m_Direction{0};
  std::atomic<int> m_DescIndex{-1};
  std::atomic<apmDataAccess*> m_Apm{nullptr};
};

// One device of the server and its properties.
class qelDev {
 public:
  qelDev(const char* name, int index, qelServer& server);
  qelDev(const qelDev&) = delete;
  qelDev& operator=(const qelDev&) = delete;

  const char* name() const { return m_Name.c_str(); }
  // The index of the property of that name, added when it is new.
  int add(const char* name);
  // A bad index throws the integer 0.
  qelProp* prop(int index) const;
  int props() const;
  // The property of that name, null when there is none.
  qelProp* find(const char* name) const;

 private:
  std::string m_Name;
  int m_Index;
  qelServer& m_Server;
  mutable std::mutex m_Mutex;
  NamedList<qelProp> m_Props;
};

// The library's server: devices, the asynchronous update queue and the set
// queue. Its queues are served by the library's threads (zavolibsStart).
class qelServer {
 public:
  struct Update {
    qelProp* prop;
    std::unique_ptr<kivData> data;
  };

  qelServer() = default;
  // Answers the sets still waiting with "server deleted" and clears
  // `theServer` when it points here; the library must be stopped.
  ~qelServer();
  qelServer(const qelServer&) = delete;
  qelServer& operator=(const qelServer&) = delete;

  // The index of the device of that name, added when it is new.
  int add(const char* name);
  // A bad index throws the integer 0.
  qelDev* dev(int index) const;
  int devs() const;

  // Current lengths of the two queues, readable from any thread.
  uint32_t updateQueueSize() const { return m_UpdateCount; }
  uint32_t setQueueSize() const { return m_SetCount; }

  // The device and property of these names, null when there is none.
  qelProp* find(const char* dev, const char* prop) const;

  // While not serving, updates have no subscribers and are dropped, and the
  // waits for the next update end.
  void serve(bool serving);
  bool serving() const { return m_Serving; }

  // Asynchronous updates: bounded by `g_manMaxAsyncUpdates` when above 0,
  // the oldest update of the same property giving way.
  void queueUpdate(qelProp* prop, std::unique_ptr<kivData> data);
  // Waits until an update is queued; false once the server stops serving.
  bool nextUpdate(Update& update);

  // Client sets in arrival order, each handed out once and counted until it
  // is finished; `answer` is called once with the error text (empty: done).
  struct SetRequest {
    qelProp* prop;
    qelProp::kiv_set request;
    std::function<void(const std::string& error)> answer;
  };
  void queueSet(std::unique_ptr<SetRequest> set);
  bool takeSet(qelProp*& prop, const qelProp::kiv_set*& request);
  // Finishes the oldest handed-out set of `prop`.
  void finishSet(qelProp* prop);
  // Answers every set still waiting with `error` and drops it.
  void dropSets(const std::string& error);

 private:
  mutable std::mutex m_DevMutex;
  NamedList<qelDev> m_Devs;

  std::mutex m_UpdateMutex;
  std::condition_variable m_UpdateCv;
  std::deque<Update> m_Updates;
  std::atomic<bool> m_Serving{false};
  std::atomic<uint32_t> m_UpdateCount{0};

  std::mutex m_SetMutex;
  std::deque<std::unique_ptr<SetRequest>> m_Sets;
  std::vector<std::unique_ptr<SetRequest>> m_SetsHandedOut;
  std::atomic<uint32_t> m_SetCount{0};
};
