#include "SimEngine.h"

#include <chrono>
#include <cstdio>
#include <exception>

#include "ManCommon.h"
#include "PlatformClock.hxx"
#include "kivException.h"

namespace {

// The clock does not tell when virtual time moves, so the thread looks at it
// this often; on the system clock it looks a little less often.
constexpr std::chrono::milliseconds kVirtualPoll(1);
constexpr std::chrono::milliseconds kSystemPoll(10);

// The text of what a job let escape; not everything thrown here is a std::exception.
std::string failureText(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const kivException& ex) {
    return ex.getMessage();
  } catch (const kivInternalError& ex) {
    return ex.getMessage();
  } catch (const ManException& ex) {
    return ex.mess();
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown exception";
  }
}

}  // namespace

SimEngine::SimEngine(Tick tick) : m_Tick(std::move(tick)) {}

SimEngine::~SimEngine() {
  stop();
}

void SimEngine::start() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_Thread.joinable()) return;
  m_Stop = false;
  m_Thread = std::thread(&SimEngine::run, this);
}

void SimEngine::stop() {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Thread.joinable() || onThread()) return;
    m_Stop = true;
    m_Jobs.clear();
  }
  m_Changed.notify_all();
  m_Thread.join();
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Thread = std::thread();
  m_Jobs.clear();
}

void SimEngine::post(uint64_t handle, int64_t dueMs, Job job) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Jobs.add(dueMs, Pending{handle, std::move(job)});
    // A wake costs a system call: one pending is enough, and a job due after the
    // thread looks again anyway needs none.
    if (!m_Wake && !(m_Sleeping && dueMs > m_LooksAgainMs)) {
      m_Wake = true;
      wake = m_Sleeping;
    }
  }
  if (wake) m_Changed.notify_all();
}

void SimEngine::forget(uint64_t handle) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  if (onThread()) return;
  // Counted before `m_Running` is read: the running job's end then sees a
  // waiter and wakes it under the lock.
  ++m_Forgetting;
  m_Changed.wait(lock, [&] { return m_Running != handle; });
  --m_Forgetting;
}

bool SimEngine::settle(int64_t boundMs) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  if (!m_Thread.joinable() || onThread()) return false;
  // The pass under way may have read the clock before this call: wait for
  // the one after it.
  const uint64_t target = m_Passes + 2;
  m_Wake = true;
  m_Changed.notify_all();
  return m_Changed.wait_for(lock, std::chrono::milliseconds(boundMs), [&] {
    return m_Stop || m_Passes >= target;
  }) && !m_Stop;
}

void SimEngine::run() {
  std::unique_lock<std::mutex> lock(m_Mutex);
  while (!m_Stop) {
    const std::chrono::milliseconds poll = PlatformClock::isVirtual() ? kVirtualPoll : kSystemPoll;
    m_LooksAgainMs = PlatformClock::nowMs() + poll.count();
    m_Sleeping = true;
    m_Changed.wait_for(lock, poll, [&] { return m_Stop || m_Wake; });
    m_Sleeping = false;
    if (m_Stop) break;
    m_Wake = false;
    lock.unlock();
    const int64_t now = PlatformClock::nowMs();
    const auto tick = [&] { m_Tick(now); };
    guarded("a step of the devices", tick);
    runDue(now);
    lock.lock();
    ++m_Passes;
    m_Changed.notify_all();
  }
}

void SimEngine::runDue(int64_t nowMs) {
  // At most this many jobs are taken at once.
  constexpr size_t kTaken = 256;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(m_Mutex);
      while (m_Taken.size() < kTaken && !m_Jobs.empty() && m_Jobs.firstMs() <= nowMs) {
        m_Taken.push_back(m_Jobs.takeFirst());
      }
    }
    if (m_Taken.empty()) return;
    for (Pending& next : m_Taken) {
      // Stopped, the jobs left are dropped.
      if (m_Stop) break;
      runAs(next.handle, next.job);
    }
    m_Taken.clear();
  }
}

void SimEngine::reportFailure(const char* what) {
  std::fprintf(stderr, "zavo-client: %s failed: %s\n", what, failureText(std::current_exception()).c_str());
}
