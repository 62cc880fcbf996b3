// The process-wide request state and the waiting for answers.
#include "dpeAnswer.h"

#include "ManClock.h"
#include "Manager.hxx"

namespace {

constexpr int REQUEST_TIMEOUT_MS = 30000;
constexpr int32_t DISPATCH_SLICE_MS = 10;

int32_t m_State = 0;
// The answer object whose answer is waited for; null between requests, so
// that the answers of abandoned requests find none.
const dpeAnswer* s_Waiting = nullptr;

// Milliseconds spent since construction, on the toolkit's steady clock: a
// clock set back counts as no time passing, so a wait never outlasts its time
// by the size of the step.
class Elapsed {
 public:
  int64_t ms() const { return steadyTimeMs() - start_; }

 private:
  const int64_t start_ = steadyTimeMs();
};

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
  // The start is the one clock read before the first slice: no time has
  // passed yet, so it needs no check.
  Elapsed elapsed;
  if (timeout > 0) {
    do {
      Dispatch(DISPATCH_SLICE_MS);
      if (m_State == -1) throw dpeAnswerEx("dpGet/Set/Connect failure");
      if (m_State == 1) return;
    } while (elapsed.ms() < timeout);
  }
  throw dpeAnswerEx("dpGet/Set/Connect timeout");
}

void dpeAnswer::Dispatch(int32_t ms) {
  Manager::dispatch(ms / 1000, ms % 1000 * 1000);
}

void dpeAnswer::grDispatch(int64_t ms) {
  Elapsed elapsed;
  while (elapsed.ms() < ms) Dispatch(DISPATCH_SLICE_MS);
}

void dpeAnswer::sent() {
  ++m_Sent;
  s_Waiting = this;
}

bool dpeAnswer::answered() {
  // The platform answers an object's requests in the order they were sent.
  ++m_Answered;
  return s_Waiting == this && m_Answered == m_Sent;
}

void dpeAnswer::awaitAnswer(const char* prefix) {
  try {
    dpe_wait(REQUEST_TIMEOUT_MS);
  } catch (const dpeAnswerEx& e) {
    throw dpeAnswerEx(CharString(prefix) + e.mess());
  }
}

void dpeAnswer::request(bool accepted, const char* refused, const char* prefix) {
  if (!accepted) throw dpeAnswerEx(refused);
  sent();
  awaitAnswer(prefix);
}
