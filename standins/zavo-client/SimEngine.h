#ifndef ZAVO_CLIENT_SIMENGINE_H
#define ZAVO_CLIENT_SIMENGINE_H

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The library's delivery thread. Jobs are callbacks into the driver, each
// due at an instant of the platform stand-in's clock and tied to a handle
// (0: none); they run on this thread in the order of their instants and,
// within one instant, of posting, so each handle sees its callbacks in
// order. No lock of the engine is held while a job or the tick runs.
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
  // Drops the handle's jobs and waits until none of them runs (unless called
  // from a job, which then is the one running).
  void forget(uint64_t handle);
  // Waits until everything due now has run; false when the thread does not
  // run, when called from a job, or after `boundMs` of real time.
  bool settle(int64_t boundMs);

 private:
  struct Pending {
    int64_t dueMs;
    uint64_t number;  // of posting
    uint64_t handle;
    Job job;
  };
  // Orders the heap of jobs with the first due on top.
  static bool later(const Pending& a, const Pending& b) {
    return a.dueMs != b.dueMs ? a.dueMs > b.dueMs : a.number > b.number;
  }

  void run();
  void runDue(int64_t nowMs);
  bool onThread() const { return std::this_thread::get_id() == m_Thread.get_id(); }

  Tick m_Tick;
  std::mutex m_Mutex;
  std::condition_variable m_Changed;
  // A heap in one block, reused as jobs come and go: a job allocates no entry of its own.
  std::vector<Pending> m_Jobs;
  uint64_t m_Posted = 0;
  uint64_t m_Running = 0;  // handle of the running job; 0: none or no handle
  bool m_JobRunning = false;
  uint64_t m_Passes = 0;
  bool m_Wake = false;
  // While the thread waits: the instant by which it looks at the jobs again.
  bool m_Sleeping = false;
  int64_t m_LooksAgainMs = 0;
  bool m_Stop = false;
  std::thread m_Thread;
};

#endif
