// The process-wide request state and the waiting for answers.
#include "dpeAnswer.h"

#include <functional>
#include <memory>

#include "ManClock.h"
#include "Manager.hxx"

namespace {

constexpr int REQUEST_TIMEOUT_MS = 30000;
constexpr int32_t DISPATCH_SLICE_MS = 10;

int32_t m_State = 0;

// The wait of one request, from before its state is set to 0 until it ends;
// the innermost is the one that the state belongs to. A request made from a
// callback while another waits nests inside it: meanwhile it keeps the outer
// request's state, which the outer's own answer may still set, and gives it
// back when it ends.
class Waiting {
 public:
  // `awaited`: the answer object whose answer ends the wait; null for the
  // request pattern, whose answer object is the caller's.
  explicit Waiting(const WaitForAnswer* awaited)
      : m_Awaited(awaited), m_Outer(s_Innermost), m_OuterState(m_State) {
    s_Innermost = this;
  }
  ~Waiting() {
    s_Innermost = m_Outer;
    if (m_Outer != nullptr) m_State = m_OuterState;
  }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

  // The innermost wait whose object is `awaited`, or null.
  static Waiting* of(const WaitForAnswer* awaited) {
    Waiting* wait = s_Innermost;
    while (wait != nullptr && wait->m_Awaited != awaited) wait = wait->m_Outer;
    return wait;
  }

  static bool none() { return s_Innermost == nullptr; }

  // The innermost wait reads the state itself; an outer one finds its result
  // kept for it by the wait nested in it. Null: nothing waits.
  static void end(Waiting* wait, int32_t result) {
    Waiting* inner = nullptr;
    for (Waiting* outer = s_Innermost; outer != wait; outer = outer->m_Outer) inner = outer;
    if (inner == nullptr) {
      m_State = result;
    } else {
      inner->m_OuterState = result;
    }
  }

 private:
  static Waiting* s_Innermost;

  const WaitForAnswer* m_Awaited;
  Waiting* m_Outer;
  int32_t m_OuterState;
};

Waiting* Waiting::s_Innermost = nullptr;

// Dispatches until the state says the innermost request is done or has failed,
// or `timeout` milliseconds have passed.
void waitForState(int timeout) {
  // On the toolkit's steady clock, so that a clock set back does not lengthen the wait.
  // The start is the one clock read before the first slice: no time has
  // passed yet, so it needs no check.
  const int64_t start = steadyTimeMs();
  if (timeout > 0) {
    do {
      dpeAnswer::Dispatch(DISPATCH_SLICE_MS);
      if (m_State == -1) throw dpeAnswerEx("dpGet/Set/Connect failure");
      if (m_State == 1) return;
    } while (steadyTimeMs() - start < timeout);
  }
  throw dpeAnswerEx("dpGet/Set/Connect timeout");
}

}  // namespace

int dpeAnswer::state() {
  return m_State;
}

void dpeAnswer::state(int value) {
  m_State = value;
}

void dpeAnswer::dpe_wait(int timeout) {
  const Waiting pattern(nullptr);
  waitForState(timeout);
}

void dpeAnswer::Dispatch(int32_t ms) {
  Manager::dispatch(ms / 1000, ms % 1000 * 1000);
}

void dpeAnswer::grDispatch(int64_t ms) {
  const int64_t start = steadyTimeMs();
  while (steadyTimeMs() - start < ms) Dispatch(DISPATCH_SLICE_MS);
}

bool dpeAnswer::settle(const WaitForAnswer* answer, const Answered& answered) {
  Waiting* wait = Waiting::of(answer);
  if (wait == nullptr) return false;
  Waiting::end(wait, answered());
  return true;
}

void dpeAnswer::settleForCaller(const Answered& answered) {
  Waiting* wait = Waiting::of(nullptr);
  if (wait != nullptr || Waiting::none()) Waiting::end(wait, answered());
}

void dpeAnswer::awaitRequest(const WaitForAnswer* answer, const std::function<bool()>& send,
                             const char* refused, const char* prefix) {
  const Waiting wait(answer);
  state(0);
  if (!send() && refused != nullptr) throw dpeAnswerEx(refused);
  try {
    waitForState(REQUEST_TIMEOUT_MS);
  } catch (const dpeAnswerEx& e) {
    throw dpeAnswerEx(CharString(prefix) + e.mess());
  }
}

void dpeAnswer::request(std::unique_ptr<WaitForAnswer> answer, const Send& send, const char* refused,
                        const char* prefix) {
  WaitForAnswer* sent = answer.get();
  awaitRequest(
      sent,
      [&] {
        if (!send(sent)) return false;
        // Taken: the platform's from now on, lost answer or not.
        answer.release();
        return true;
      },
      refused, prefix);
}
