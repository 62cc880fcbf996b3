#ifndef ZAVO_CLIENT_SIMENGINE_H
#define ZAVO_CLIENT_SIMENGINE_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "SimBuckets.h"

// The library's delivery thread. Jobs are callbacks into the driver, each
// due at an instant of the platform stand-in's clock and tied to a handle
// (0: none); they run on this thread in the order of their instants and,
// within one instant, of posting, so each handle sees its callbacks in
// order. Jobs wait in one bucket per instant (SimBuckets). No lock of the
// engine is held while a job or the tick runs.
//
// Every pass first calls the tick with the current instant (it steps the
// simulated devices and posts their updates), then runs the jobs due.
class SimEngine {
 public:
  using Job = std::function<void()>;
  using Tick = std::function<void(int64_t nowMs)>;

  explicit SimEngine(Tick tick);
  SimEngine(const SimEngine&) = delete;
  SimEngine& operator=(const SimEngine&) = delete;
  ~SimEngine();

  void start();
  // Ends the thread after the job that runs; the jobs left are dropped.
  void stop();

  void post(uint64_t handle, int64_t dueMs, Job job);
  // Waits until no job of the handle runs (unless called from a job, which
  // then is the one running). Jobs of the handle posted before still run: each
  // looks whether its handle is still there.
  void forget(uint64_t handle);
  // From a job: runs `call` as a job of the handle (`forget` waits for it), so
  // that one job can carry the callbacks of many handles.
  template <class Call>
  void runAs(uint64_t handle, Call&& call) {
    // Marked before the call looks whether its handle is still there: a
    // `forget` that closed the handle and sees no mark saw the call end.
    m_Running = handle;
    guarded("a callback", call);
    m_Running = 0;
    if (m_Forgetting > 0) {
      std::lock_guard<std::mutex> lock(m_Mutex);
      m_Changed.notify_all();
    }
  }
  // From the tick: runs the jobs due by `nowMs` at once, so that what a pass
  // makes is delivered while it goes on, not kept until it ends.
  void runDue(int64_t nowMs);
  // Waits until everything due now has run; false when the thread does not
  // run, when called from a job, or after `boundMs` of real time.
  bool settle(int64_t boundMs);

 private:
  struct Pending {
    uint64_t handle;
    Job job;
  };

  void run();
  bool onThread() const { return std::this_thread::get_id() == m_Thread.get_id(); }
  // Runs the tick or a job; what it lets escape is reported, the thread goes on.
  template <class Call>
  static void guarded(const char* what, Call& call) {
    try {
      call();
    } catch (...) {
      reportFailure(what);
    }
  }
  // From a handler: reports what was caught.
  static void reportFailure(const char* what);

  Tick m_Tick;
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  SimBuckets<Pending> m_Jobs;
  // Jobs taken at once, so that a job costs no round of the lock; run outside it.
  std::vector<Pending> m_Taken;
  // Read and written without the lock: the handle of the running job (0: none
  // or no handle), and how many wait in `forget` for it to change.
  std::atomic<uint64_t> m_Running{0};
  std::atomic<int> m_Forgetting{0};
  uint64_t m_Passes = 0;
  bool m_Wake = false;
  // While the thread waits: the instant by which it looks at the jobs again.
  bool m_Sleeping = false;
  int64_t m_LooksAgainMs = 0;
  std::atomic<bool> m_Stop{false};
  std::thread m_Thread;
};

#endif
