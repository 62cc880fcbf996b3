// The process-wide request state and the waiting for answers.
#include "dpeAnswer.h"

#include <memory>

#include "ManClock.h"
#include "Manager.hxx"

namespace {

constexpr int REQUEST_TIMEOUT_MS = 30000;
constexpr int32_t DISPATCH_SLICE_MS = 10;

int32_t m_State = 0;
// The answer object whose answer is waited for: a request's own, or the
// object being connected; null between requests, so that the answers of
// abandoned requests find none.
const WaitForAnswer* s_Waiting = nullptr;

}  // namespace

int dpeAnswer::state() {
  return m_State;
}

void dpeAnswer::state(int value) {
  m_State = value;
}

void dpeAnswer::dpe_wait(int timeout) {
  struct Abandon {
    ~Abandon() { s_Waiting = nullptr; }
  } abandon;
  // On the toolkit's steady clock, so that a clock set back does not lengthen the wait.
  // The start is the one clock read before the first slice: no time has
  // passed yet, so it needs no check.
  const int64_t start = steadyTimeMs();
  if (timeout > 0) {
    do {
      Dispatch(DISPATCH_SLICE_MS);
      if (m_State == -1) throw dpeAnswerEx("dpGet/Set/Connect failure");
      if (m_State == 1) return;
    } while (steadyTimeMs() - start < timeout);
  }
  throw dpeAnswerEx("dpGet/Set/Connect timeout");
}

void dpeAnswer::Dispatch(int32_t ms) {
  Manager::dispatch(ms / 1000, ms % 1000 * 1000);
}

void dpeAnswer::grDispatch(int64_t ms) {
  const int64_t start = steadyTimeMs();
  while (steadyTimeMs() - start < ms) Dispatch(DISPATCH_SLICE_MS);
}

bool dpeAnswer::awaited(const WaitForAnswer* answer) {
  return s_Waiting == answer;
}

bool dpeAnswer::takesAnswersItself() const {
  return s_Waiting == nullptr || s_Waiting == this;
}

void dpeAnswer::awaitAnswer(const WaitForAnswer* sent, const char* prefix) {
  s_Waiting = sent;
  try {
    dpe_wait(REQUEST_TIMEOUT_MS);
  } catch (const dpeAnswerEx& e) {
    throw dpeAnswerEx(CharString(prefix) + e.mess());
  }
}

void dpeAnswer::request(std::unique_ptr<WaitForAnswer> answer, const Send& send, const char* refused,
                        const char* prefix) {
  state(0);
  if (!send(answer.get())) throw dpeAnswerEx(refused);
  // Taken: the platform's from now on, lost answer or not.
  awaitAnswer(answer.release(), prefix);
}
