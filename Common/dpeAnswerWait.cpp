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
// callback while another waits nests inside it. The outer request's result
// stays with its wait, whether its answer came before the nested request, which
// sets the state to 0 first, or meanwhile, and the state takes it back when the
// nested request ends.
class Waiting {
 public:
  // `awaited`: the answer object whose answer ends the wait, its answer
  // number `ticket` when the object counts its answers; null for the request
  // pattern, whose answer object is the caller's.
  explicit Waiting(const WaitForAnswer* awaited, uint32_t ticket = 0)
      : m_Awaited(awaited), m_Ticket(ticket), m_Outer(s_Innermost), m_OuterState(m_State) {
    s_Innermost = this;
  }
  ~Waiting() {
    s_Innermost = m_Outer;
    if (m_Outer != nullptr) m_State = m_Outer->m_Result != 0 ? m_Outer->m_Result : m_OuterState;
  }
  Waiting(const Waiting&) = delete;
  Waiting& operator=(const Waiting&) = delete;

  // The innermost wait for answer `ticket` of `awaited`, or null.
  static Waiting* of(const WaitForAnswer* awaited, uint32_t ticket) {
    Waiting* wait = s_Innermost;
    while (wait != nullptr && (wait->m_Awaited != awaited || wait->m_Ticket != ticket)) wait = wait->m_Outer;
    return wait;
  }

  static bool none() { return s_Innermost == nullptr; }

  // The oldest wait of the request pattern still without an answer, or null.
  // The answers to the pattern carry nothing of their request, and the
  // platform answers in the order it took the requests.
  static Waiting* oldestPatternPending() {
    Waiting* oldest = nullptr;
    for (Waiting* wait = s_Innermost; wait != nullptr; wait = wait->m_Outer) {
      if (wait->m_Awaited == nullptr && wait->m_Result == 0) oldest = wait;
    }
    return oldest;
  }

  // Null: nothing waits, and the state takes the result.
  static void end(Waiting* wait, int32_t result) {
    if (wait != nullptr) wait->m_Result = result;
    if (wait == s_Innermost) m_State = result;
  }

  // The state of the innermost wait: its own result once its answer came.
  int32_t state() const {
    if (m_Result != 0) m_State = m_Result;
    return m_State;
  }

 private:
  static Waiting* s_Innermost;

  const WaitForAnswer* m_Awaited;
  uint32_t m_Ticket;
  Waiting* m_Outer;
  int32_t m_OuterState;
  int32_t m_Result = 0;
};

Waiting* Waiting::s_Innermost = nullptr;

// Dispatches until `wait`, the innermost, is done or has failed, or `timeout`
// milliseconds have passed.
void waitFor(const Waiting& wait, int timeout) {
  // On the toolkit's steady clock, so that a clock set back does not lengthen the wait.
  // The start is the one clock read before the first slice: no time has
  // passed yet, so it needs no check.
  const int64_t start = steadyTimeMs();
  if (timeout > 0) {
    do {
      dpeAnswer::Dispatch(DISPATCH_SLICE_MS);
      const int32_t state = wait.state();
      if (state == -1) throw dpeAnswerEx("dpGet/Set/Connect failure");
      if (state == 1) return;
    } while (steadyTimeMs() - start < timeout);
  }
  throw dpeAnswerEx("dpGet/Set/Connect timeout");
}

// The wait of a request for its answer, at most 30 s; a failure raised again
// behind `prefix`.
void waitForRequest(const Waiting& wait, const char* prefix) {
  try {
    waitFor(wait, REQUEST_TIMEOUT_MS);
  } catch (const dpeAnswerEx& e) {
    throw dpeAnswerEx(CharString(prefix) + e.mess());
  }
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
  waitFor(pattern, timeout);
}

void dpeAnswer::Dispatch(int32_t ms) {
  Manager::dispatch(ms / 1000, ms % 1000 * 1000);
}

void dpeAnswer::grDispatch(int64_t ms) {
  const int64_t start = steadyTimeMs();
  while (steadyTimeMs() - start < ms) Dispatch(DISPATCH_SLICE_MS);
}

bool dpeAnswer::settle(const WaitForAnswer* answer, dpeAnswer& owner, DpMsgAnswer& message, uint32_t ticket) {
  Waiting* wait = Waiting::of(answer, ticket);
  if (wait == nullptr) return false;
  Waiting::end(wait, owner.answered(message));
  return true;
}

void dpeAnswer::settleForCaller(DpMsgAnswer& message) {
  Waiting* wait = Waiting::oldestPatternPending();
  if (wait != nullptr || Waiting::none()) Waiting::end(wait, answered(message));
}

void dpeAnswer::awaitRequest(WaitForAnswer* answer, uint32_t ticket, const Send& send, const char* prefix) {
  const Waiting wait(answer, ticket);
  state(0);
  send(answer);
  waitForRequest(wait, prefix);
}

void dpeAnswer::request(std::unique_ptr<WaitForAnswer> answer, const Send& send, const char* refused,
                        const char* prefix) {
  const Waiting wait(answer.get());
  state(0);
  if (!send(answer.get())) throw dpeAnswerEx(refused);
  // Taken: the platform's from now on, lost answer or not.
  answer.release();
  waitForRequest(wait, prefix);
}
