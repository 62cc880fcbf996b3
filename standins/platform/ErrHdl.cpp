/*
 * Reports each error as one line on standard error and keeps a copy in a process-wide list; one
 * mutex guards both, so lines from different threads do not mix and the list keeps the order they
 * were printed in.
 */
#include "ErrHdl.hxx"

#include <cinttypes>
#include <cstdio>
#include <mutex>

namespace {
std::mutex g_errorMutex;
std::vector<ErrClass> g_errors;
}  // namespace

void ErrHdl::error(int32_t priority, int32_t type, int32_t code, const CharString& note1,
                   const CharString& note2, const CharString& note3) {
  error(ErrClass(priority, type, code, note1, note2, note3));
}

void ErrHdl::error(const ErrClass& error) {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  fprintf(stderr, "ErrHdl: priority %" PRId32 ", type %" PRId32 ", code %" PRId32 ": %s\n",
          error.getPriority(), error.getErrorType(), error.getErrorId(),
          error.getErrorText(error.getErrorId()).c_str());
  fflush(stderr);
  // The list only grows until `reset` empties it.
  g_errors.push_back(error);
}

std::vector<ErrClass> ErrHdl::records() {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  return g_errors;
}

void ErrHdl::reset() {
  std::lock_guard<std::mutex> lock(g_errorMutex);
  g_errors.clear();
}
