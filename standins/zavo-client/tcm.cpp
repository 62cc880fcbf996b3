/*
 * Counts live conversion methods in one atomic counter, raised by each constructor and lowered by
 * each destructor.
 */
#include "tcm.h"

#include <atomic>

namespace {
std::atomic<int> g_live{0};
}  // namespace

tcm::tcm(int id, const char* argument) : m_Id(id), m_Argument(argument != nullptr ? argument : "") {
  ++g_live;
}

tcm::~tcm() {
  --g_live;
}

int tcm::live() {
  return g_live;
}
