/*
 * Holds the time source as an atomic function pointer that starts as the wall clock; nowSeconds
 * calls whichever source is current.
 */
#include "RbacClock.h"

#include <atomic>

#include "TimeUtils.h"

namespace RBAC {
namespace Clock {

namespace {

int64_t wallClock() {
  using namespace Zavo::Util::TimeUtils;
  return static_cast<int64_t>(getCurrentTime().get(sec));
}

std::atomic<Source> source(&wallClock);

}  // namespace

int64_t nowSeconds() {
  return source.load()();
}

void setSource(Source newSource) {
  source = newSource != nullptr ? newSource : &wallClock;
}

}  // namespace Clock
}  // namespace RBAC
