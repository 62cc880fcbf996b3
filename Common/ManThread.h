#ifndef COMMON_MANTHREAD_H
#define COMMON_MANTHREAD_H

#include <pthread.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <system_error>
#include <thread>

#include "ManProcessIds.h"
#include "ManVector.h"
#include "qelMutex.h"

// The identity of a running thread: kernel thread id and POSIX handle; {0, 0}
// when no thread runs.
struct thr_ident {
  pid_t id;
  pthread_t hdl;
};

// What a thread and its object share. The thread keeps its own reference,
// so a thread that outlives its object writes its end into live memory.
class ManThreadState {
 public:
  // A state made for a thread being started counts as running until the
  // thread has recorded its identity.
  explicit ManThreadState(bool starting) : m_Starting(starting) {}

  void record(const thr_ident& ident);
  void clear();
  bool running() const;

  // Runs body(context); what it lets escape is logged as an error, so the
  // thread ends as after a normal return.
  static void runLogged(void (*body)(void*), void* context);

 private:
  std::atomic<bool> m_Starting;
  std::atomic<pid_t> m_Id{0};
  std::atomic<pthread_t> m_Hdl{0};
};

// One worker thread with a run function and an argument list. The owner stops
// the thread before it destroys the object; the destructor does not wait.
template <class T>
class ManThread {
 public:
  using RunFunction = void (*)(ManThread<T>*);

  ManThread() = default;
  ManThread(const ManThread&) = delete;
  ManThread& operator=(const ManThread&) = delete;
  virtual ~ManThread() {
    if (m_Thread.joinable()) m_Thread.detach();
  }

  // Starts f on a new thread with the arguments argv[0] ... argv[argc - 1];
  // throws the integer 0 when the thread cannot be started.
  void run(RunFunction f, int argc, T* argv) {
    m_Args.clear();
    for (int i = 0; i < argc; ++i) m_Args.add(argv[i]);
    auto state = std::make_shared<ManThreadState>(true);
    try {
      std::thread thread(&ManThread::init, this, f, state);
      if (m_Thread.joinable()) m_Thread.detach();
      m_Thread = std::move(thread);
    } catch (const std::system_error&) {
      throw 0;
    }
    m_State = std::move(state);
  }

  // A bad position throws the integer 0.
  T arg(int pos) const { return m_Args.get(pos); }
  void yield() const { std::this_thread::yield(); }

  // The thread has been started and has not yet ended.
  bool running() const { return m_State->running(); }

  // Returns when the thread has ended (or never ran), or after msec ms.
  void wait(int32_t msec) const {
    const auto start = std::chrono::steady_clock::now();
    while (m_State->running()) {
      if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(msec)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // For owners that stop their thread: blocks until it has ended.
  void join() {
    if (m_Thread.joinable() && m_Thread.get_id() != std::this_thread::get_id()) m_Thread.join();
  }

  static thr_ident getTPid() { return {ManProcessIds::threadId(), pthread_self()}; }

 private:
  static void init(ManThread<T>* self, RunFunction f, std::shared_ptr<ManThreadState> state) {
    state->record(getTPid());
    // The identity is cleared however the run function ends.
    struct ClearAtEnd {
      ManThreadState& state;
      ~ClearAtEnd() { state.clear(); }
    } clearAtEnd{*state};
    struct Context {
      ManThread<T>* self;
      RunFunction f;
    } context{self, f};
    ManThreadState::runLogged([](void* c) { static_cast<Context*>(c)->f(static_cast<Context*>(c)->self); },
                              &context);
  }

  std::shared_ptr<ManThreadState> m_State = std::make_shared<ManThreadState>(false);
  ivector<T> m_Args;
  std::thread m_Thread;
};

#endif
