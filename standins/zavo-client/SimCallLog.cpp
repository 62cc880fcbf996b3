/*
 * Records calls in a ring under one mutex. Entries are appended until there are kMaxCalls; after
 * that each call overwrites the slot at m_Oldest and advances it, and `calls` copies from m_Oldest
 * to the end and then from the start, oldest first.
 */
#include "SimCallLog.h"

namespace {

const char* textOf(const char* text) {
  return text != nullptr ? text : "";
}

}  // namespace

void SimCallLog::add(const char* operation, const char* device, const char* property) {
  // Read without the lock, so a log kept off costs no locking.
  if (!m_Keep) return;
  std::lock_guard<std::mutex> lock(m_Mutex);
  SimCall* call = nullptr;
  if (m_Calls.size() < kMaxCalls) {
    call = &m_Calls.emplace_back();
  } else {
    call = &m_Calls[m_Oldest];
    m_Oldest = (m_Oldest + 1) % kMaxCalls;
  }
  call->operation.assign(textOf(operation));
  call->device.assign(textOf(device));
  call->property.assign(textOf(property));
  call->thread = std::this_thread::get_id();
}

std::vector<SimCall> SimCallLog::calls() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  const auto oldest = m_Calls.begin() + static_cast<std::ptrdiff_t>(m_Oldest);
  std::vector<SimCall> inOrder(oldest, m_Calls.end());
  inOrder.insert(inOrder.end(), m_Calls.begin(), oldest);
  return inOrder;
}

void SimCallLog::clear() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Calls.clear();
  m_Oldest = 0;
}
