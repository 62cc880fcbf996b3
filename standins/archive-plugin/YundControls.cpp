#include "YundControls.h"

#include <map>
#include <mutex>
#include <string>

#include "yundlib_ex.h"

namespace YundControls {

namespace {
std::mutex g_mutex;
std::map<Step, std::string> g_failures;
bool g_refuse = false;
}  // namespace

void failNext(Step step, const char* text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A null text is stored as an empty message.
  g_failures[step] = text ? text : "";
}

void refuseParsers(bool refuse) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_refuse = refuse;
}

void reset() {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_failures.clear();
  g_refuse = false;
}

void check(Step step) {
  std::string text;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto due = g_failures.find(step);
    if (due == g_failures.end()) return;
    text = due->second;
    // Erased so that only the next check of this step fails.
    g_failures.erase(due);
  }
  // Thrown outside the lock, so the mutex is not held while the exception unwinds.
  throw netFileEx(text);
}

bool parsersRefused() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_refuse;
}

}  // namespace YundControls
