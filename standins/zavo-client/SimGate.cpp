/*
 * Holds chosen library calls. close adds a gate under the mutex, and pass marks the gate holding
 * and blocks until open or openAll removes it. waitHeld lets a test wait for that mark. m_Count
 * mirrors the gate count so that pass takes no lock while no gate exists.
 */
#include "SimGate.h"

#include <algorithm>
#include <chrono>

std::vector<SimGate::Gate>::iterator SimGate::find(std::string_view operation) {
  return std::find_if(m_Gates.begin(), m_Gates.end(),
                      [&](const Gate& gate) { return gate.operation == operation; });
}

void SimGate::close(const std::string& operation, const std::string& device) {
  std::lock_guard<std::mutex> lock(m_Mutex);
  m_Gates.push_back({operation, device, false});
  m_Count = m_Gates.size();
}

void SimGate::pass(std::string_view operation, std::string_view device) {
  // Read without the lock, so a gate closed at the same moment may miss this call.
  if (m_Count == 0) return;
  std::unique_lock<std::mutex> lock(m_Mutex);
  auto gate = find(operation);
  // Only the first gate of the operation counts; once it is holding, later calls go through.
  if (gate == m_Gates.end() || gate->holding || (!gate->device.empty() && gate->device != device)) return;
  gate->holding = true;
  m_Changed.notify_all();
  // Waits until open removes the gate or openAll clears them.
  m_Changed.wait(lock, [&] { return find(operation) == m_Gates.end(); });
}

bool SimGate::waitHeld(const std::string& operation, int64_t boundMs) {
  std::unique_lock<std::mutex> lock(m_Mutex);
  return m_Changed.wait_for(lock, std::chrono::milliseconds(boundMs), [&] {
    const auto gate = find(operation);
    return gate != m_Gates.end() && gate->holding;
  });
}

void SimGate::open(const std::string& operation) {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    const auto gate = find(operation);
    if (gate != m_Gates.end()) m_Gates.erase(gate);
    m_Count = m_Gates.size();
  }
  m_Changed.notify_all();
}

void SimGate::openAll() {
  {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Gates.clear();
    m_Count = 0;
  }
  m_Changed.notify_all();
}
