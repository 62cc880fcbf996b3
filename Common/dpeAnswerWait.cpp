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
  const int64_t start = timeLongLong();
  while (timeLongLong() - start < timeout) {
    Dispatch(DISPATCH_SLICE_MS);
    if (m_State == -1) throw dpeAnswerEx("dpGet/Set/Connect failure");
    if (m_State == 1) return;
  }
  throw dpeAnswerEx("dpGet/Set/Connect timeout");
}

void dpeAnswer::Dispatch(int32_t ms) {
  Manager::dispatch(ms / 1000, ms % 1000 * 1000);
}

void dpeAnswer::grDispatch(int64_t ms) {
  const int64_t start = timeLongLong();
  while (timeLongLong() - start < ms) Dispatch(DISPATCH_SLICE_MS);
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
