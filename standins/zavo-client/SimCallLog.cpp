#include "SimCallLog.h"

namespace {

std::string textOf(const char* text) {
  return text != nullptr ? text : "";
}

}  // namespace

void SimCallLog::add(const char* operation, const char* device, const char* property) {
  if (!m_Keep) return;
  SimCall call{textOf(operation), textOf(device), textOf(property), std::this_thread::get_id()};
  std::lock_guard<std::mutex> lock(m_Mutex);
  if (m_Calls.size() == kMaxCalls) m_Calls.pop_front();
  m_Calls.push_back(std::move(call));
}

std::vector<SimCall> SimCallLog::calls() const {
  std::lock_guard<std::mutex> lock(m_Mutex);
  return std::vector<SimCall>(m_Calls.begin(), m_Calls.end());
}

void SimCallLog::clear() {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Calls.clear();
}
