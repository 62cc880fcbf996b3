#include "ManThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <thread>

#include "ManCommon.h"
#include "ManLogFixture.h"
#include "kivException.h"

namespace {

using Thread = ManThread<void*>;

// The run function: calls the std::function<void(Thread*)> given as argument 0.
void callBody(Thread* thread) {
  (*static_cast<std::function<void(Thread*)>*>(thread->arg(0)))(thread);
}

class ManThreadThreads : public ManLogFixture {};

TEST_F(ManThreadThreads, EscapingExceptionsAreLoggedAndEndTheThread) {
  struct Case {
    const char* name;
    std::function<void(Thread*)> body;
    const char* text;
  };
  const Case cases[] = {
      {"toolkit", [](Thread*) { throw srvPropEx("property failed"); }, "property failed"},
      {"toolkit without text", [](Thread*) { throw ManException(); }, "unknown exception"},
      {"device access", [](Thread*) { throw kivTimeOut("no answer"); }, "no answer"},
      {"internal", [](Thread*) { throw kivInternalError("file.cpp", 7, "broken"); }, "broken"},
      {"integer condition", [](Thread* t) { t->arg(5); }, "unknown exception"},
      {"standard", [](Thread*) { throw std::runtime_error("runtime"); }, "runtime"},
      {"anything else", [](Thread*) { throw 2.5; }, "unknown exception"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::function<void(Thread*)> body = c.body;
    void* args[] = {&body};
    Thread thread;
    const std::string output = printed([&] {
      thread.run(callBody, 1, args);
      thread.wait(10000);
      thread.join();
    });
    EXPECT_NE(output.find(std::string("(ERRO at ") + START_TEXT + ") ManThread - " + c.text + "\n"),
              std::string::npos)
        << output;
  }
}

TEST_F(ManThreadThreads, RunFunctionReadsItsArguments) {
  int first = 1;
  int second = 2;
  std::atomic<int> sum{0};
  std::function<void(Thread*)> body = [&](Thread* t) {
    sum = *static_cast<int*>(t->arg(1)) + *static_cast<int*>(t->arg(2));
  };
  void* args[] = {&body, &first, &second};
  Thread thread;
  thread.run(callBody, 3, args);
  thread.wait(10000);
  thread.join();
  EXPECT_EQ(sum, 3);
  EXPECT_THROW(thread.arg(3), int);
}

TEST_F(ManThreadThreads, WaitReturnsAtOnceWithoutThreadAndAfterTheTimeWithOne) {
  using Clock = std::chrono::steady_clock;
  const auto msSince = [](Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
  };
  // A thread that never ran: the wait returns without waiting out any of its time (one
  // that waited would hang here, ended by ctest's time limit).
  Thread idle;
  idle.wait(std::numeric_limits<int32_t>::max());

  // The body ends by itself after 10 s, so that a wait that ignores its
  // time fails instead of hanging.
  std::atomic<bool> release{false};
  std::function<void(Thread*)> body = [&](Thread*) {
    const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
    while (!release && Clock::now() < end) std::this_thread::yield();
  };
  void* args[] = {&body};
  Thread busy;
  busy.run(callBody, 1, args);
  const Clock::time_point start = Clock::now();
  busy.wait(2);
  EXPECT_GE(msSince(start), 2);
  // Returned after its time, not at the thread's end.
  EXPECT_TRUE(busy.running());
  release = true;
  busy.wait(10000);
  busy.join();
}

// Before the new thread has recorded itself: a wait right after run must not
// take the thread for ended. The window is short, hence the repetitions.
TEST_F(ManThreadThreads, ThreadCountsAsRunningFromRunOnwards) {
  std::atomic<bool> release{false};
  std::function<void(Thread*)> body = [&](Thread*) {
    while (!release) std::this_thread::yield();
  };
  void* args[] = {&body};
  for (int i = 0; i < 100; ++i) {
    release = false;
    Thread thread;
    thread.run(callBody, 1, args);
    EXPECT_TRUE(thread.running());
    release = true;
    thread.wait(10000);
    EXPECT_FALSE(thread.running());
    thread.join();
  }
}

TEST_F(ManThreadThreads, ThreadMayOutliveItsObject) {
  struct Run {
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<bool> exited{false};
  } run;
  // Set when the thread itself ends, after the entry's own bookkeeping.
  struct ExitFlag {
    std::atomic<bool>* exited = nullptr;
    ~ExitFlag() {
      if (exited) *exited = true;
    }
  };
  std::function<void(Thread*)> body = [&run](Thread*) {
    thread_local ExitFlag flag;
    flag.exited = &run.exited;
    run.started = true;
    while (!run.release) std::this_thread::yield();
  };
  void* args[] = {&body};
  auto thread = std::make_unique<Thread>();
  thread->run(callBody, 1, args);
  while (!run.started) std::this_thread::yield();
  thread->wait(1);
  thread.reset();
  run.release = true;
  while (!run.exited) std::this_thread::yield();
}

TEST(qelMutexThreads, LocksAsAPlainMutex) {
  qelMutex mutex;
  EXPECT_TRUE(mutex.create(100002));
  EXPECT_TRUE(mutex.lock());
  std::atomic<bool> taken{false};
  std::thread other([&] {
    mutex.lock();
    taken = true;
    mutex.unlock();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(taken);
  mutex.unlock();
  other.join();
  EXPECT_TRUE(taken);
  mutex.release();
}

}  // namespace
