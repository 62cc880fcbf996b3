// An alarm source as the alarm service sees one: it loads the Tindraw library
// at run time and reports a few fault states through its six functions.
#include <dlfcn.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "vorla.h"

namespace {

struct Library {
  decltype(&vorla_init) init;
  decltype(&vorla_init_faultstate) initFaultState;
  decltype(&vorla_push) push;
  decltype(&vorla_push_active_list) pushActiveList;
  decltype(&vorla_gettimeofday_or_zero) timeOfDay;
  decltype(&vorla_getlasterror) lastError;
};

template <typename Function>
bool bind(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  if (function == nullptr) std::fprintf(stderr, "alarm source: %s missing: %s\n", name, ::dlerror());
  return function != nullptr;
}

vorla_faultstate fault(const Library& library, const char* family, const char* member, int32_t code,
                       int32_t descriptor) {
  vorla_faultstate state;
  library.initFaultState(&state);
  std::snprintf(state.family, sizeof state.family, "%s", family);
  std::snprintf(state.member, sizeof state.member, "%s", member);
  state.code = code;
  state.descriptor = descriptor;
  return state;
}

bool report(const Library& library, const char* what, int result) {
  std::printf("alarm source: %s -> %s (codes \"%s\")\n", what, result == 0 ? "sent" : "FAILED",
              library.lastError());
  std::fflush(stdout);
  return result == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <path of libTindraw.so> <broker list>\n", argv[0]);
    return 2;
  }
  void* handle = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "alarm source: %s\n", ::dlerror());
    return 1;
  }
  Library library{};
  if (!bind(handle, "vorla_init", library.init) ||
      !bind(handle, "vorla_init_faultstate", library.initFaultState) ||
      !bind(handle, "vorla_push", library.push) ||
      !bind(handle, "vorla_push_active_list", library.pushActiveList) ||
      !bind(handle, "vorla_gettimeofday_or_zero", library.timeOfDay) ||
      !bind(handle, "vorla_getlasterror", library.lastError)) {
    ::dlclose(handle);
    return 1;
  }

  bool ok = library.init(argv[2], "demo", "demo-password", 2) == 0;
  std::printf("alarm source: vorla_init with brokers %s -> %s\n", argv[2], ok ? "ok" : "FAILED");

  vorla_timeval now;
  library.timeOfDay(&now);
  std::printf("alarm source: reporting at %" PRId32 ".%06" PRId32 "\n", now.tv_sec, now.tv_usec);
  char names[2][32] = {"temperature", "limit"};
  char values[2][128] = {
      "87.5 \xb0"
      "C",
      "> 80 & rising"};
  vorla_faultstate raised[2] = {fault(library, "COOLING", "PUMP_07", 12, VORLA_ACTIVE),
                                fault(library, "POWER", "UPS_A", 3, VORLA_CHANGE)};
  raised[0].user_property_count = 2;
  raised[0].user_property_names = names;
  raised[0].user_property_values = values;
  ok = report(library, "push of two fault states", library.push(2, raised, "demo-source")) && ok;

  const vorla_faultstate cleared = fault(library, "POWER", "UPS_A", 3, VORLA_TERMINATE);
  ok = report(library, "push of a terminated fault", library.push(1, &cleared, "demo-source")) && ok;

  ok = report(library, "active list", library.pushActiveList(1, raised, "demo-source")) && ok;
  ::dlclose(handle);
  return ok ? 0 : 1;
}
