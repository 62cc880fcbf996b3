#ifndef ZAVO_CLIENT_SIMRULES_H
#define ZAVO_CLIENT_SIMRULES_H

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Scripted failures of one kind: each rule names an operation and a device
// (empty: any), what to fail with, a text and how often (below 0: always).
// The first matching rule that has turns left answers.
template <class Kind>
class SimRules {
 public:
  struct Failure {
    Kind kind;
    std::string text;
  };

  void add(std::string operation, std::string device, Kind kind, std::string text, int times) {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Rules.push_back({std::move(operation), std::move(device), {kind, std::move(text)}, times});
    m_Count = m_Rules.size();
  }

  std::optional<Failure> take(std::string_view operation, std::string_view device) {
    if (m_Count == 0) return std::nullopt;
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (Rule& rule : m_Rules) {
      if (rule.remaining == 0 || rule.operation != operation) continue;
      if (!rule.device.empty() && rule.device != device) continue;
      if (rule.remaining > 0) --rule.remaining;
      return rule.failure;
    }
    return std::nullopt;
  }

  void clear() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Rules.clear();
    m_Count = 0;
  }

 private:
  struct Rule {
    std::string operation;
    std::string device;
    Failure failure;
    int remaining;
  };

  std::mutex m_Mutex;
  std::vector<Rule> m_Rules;
  // The size of m_Rules: a call with no rule scripted takes no lock.
  std::atomic<size_t> m_Count{0};
};

#endif
