// An alarm source as the alarm service sees one: it loads the Tindraw library
// at run time and reports a few fault states through its six functions.
#include <dlfcn.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "DemoLines.h"
#include "vorla.h"

namespace {

// One pointer per library function, each typed with decltype of its declaration in vorla.h, so
// that every call through it is checked against the header; main fills them with bind and uses
// them only after all six are bound.
struct Library {
  decltype(&vorla_init) init;
  decltype(&vorla_init_faultstate) initFaultState;
  decltype(&vorla_push) push;
  decltype(&vorla_push_active_list) pushActiveList;
  decltype(&vorla_gettimeofday_or_zero) timeOfDay;
  decltype(&vorla_getlasterror) lastError;
};

// Stores the resolved symbol in function and returns whether it was found; a missing symbol is
// reported with dlerror's reason.
template <typename Function>
bool bind(void* handle, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(handle, name));
  if (function == nullptr) std::fprintf(stderr, "alarm source: %s missing: %s\n", name, ::dlerror());
  return function != nullptr;
}

// Builds one fault state: initFaultState fills the whole struct first, so fields not set here keep
// the library's own initial values.
vorla_faultstate fault(const Library& library, const char* family, const char* member, int32_t code,
                       int32_t descriptor) {
  vorla_faultstate state;
  library.initFaultState(&state);
  // snprintf truncates a too-long name to the field's size and still ends it with a terminator.
  std::snprintf(state.family, sizeof state.family, "%s", family);
  std::snprintf(state.member, sizeof state.member, "%s", member);
  state.code = code;
  state.descriptor = descriptor;
  return state;
}

// What one of the library's three-digit codes says.
const char* codeMeaning(const std::string& code) {
  static const struct {
    const char* code;
    const char* meaning;
  } kCodes[] = {
      {"101", "waiting for the broker failed"},
      {"102", "the broker did not answer in time"},
      {"103", "the broker did not acknowledge the message"},
      {"104", "reading the broker's answer failed"},
      {"105",
       "a broker could not be connected (here 127.0.0.1:1, where nobody listens); the next one was tried"},
      {"106", "the connection could not be set up (TCP_NODELAY)"},
      {"107", "the connection could not be set up (non-blocking mode)"},
      {"108", "this machine's host name is unknown"},
      {"109", "a broker's host name did not resolve"},
      {"110", "no socket could be opened"},
      {"111", "closing the connection failed"},
      {"112", "the socket library could not start"},
  };
  // Linear scan of the twelve known codes; exact match on all three characters.
  for (const auto& known : kCodes) {
    if (code == known.code) return known.meaning;
  }
  return "an unknown code";
}

// The push's result, then each code the library collected on the way and, after a failed
// push, the reason (the last broker tried and its answer) that follows the codes.
bool report(const Library& library, int result) {
  // The text starts with the codes, three digits each with no separator, then a space and the
  // reason.
  const std::string text = library.lastError();
  // Without a space, find gives npos and the whole text counts as codes.
  const size_t codesEnd = std::min(text.find(' '), text.size());
  say("   %s", result == 0 ? "a broker acknowledged the message: the push returned 0"
                           : "no broker took the message: the push returned -1");
  if (text.empty()) say("   codes \"\": no broker failed on the way");
  // Each full group of three characters is read; for example, "105101 host: ..." gives codesEnd 6
  // and the codes "105" and "101". With codesEnd 7, the last lone digit is skipped.
  for (size_t at = 0; at + 3 <= codesEnd; at += 3) {
    const std::string code = text.substr(at, 3);
    say("   code \"%s\": %s", code.c_str(), codeMeaning(code));
  }
  // When the codes fill the whole text, codesEnd equals its size, the search gives npos and no
  // reason line is printed.
  const size_t reasonStart = text.find_first_not_of(' ', codesEnd);
  if (reasonStart != std::string::npos) say("   reason: %s", text.c_str() + reasonStart);
  return result == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <path of libTindraw.so> <broker list>\n", argv[0]);
    return 2;
  }
  // RTLD_NOW resolves every symbol at load time, so an unresolvable library fails here rather than
  // at its first call.
  void* handle = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "alarm source: %s\n", ::dlerror());
    return 1;
  }
  Library library{};
  // The || chain stops at the first missing function, so only that one is reported before the
  // library is closed.
  if (!bind(handle, "vorla_init", library.init) ||
      !bind(handle, "vorla_init_faultstate", library.initFaultState) ||
      !bind(handle, "vorla_push", library.push) ||
      !bind(handle, "vorla_push_active_list", library.pushActiveList) ||
      !bind(handle, "vorla_gettimeofday_or_zero", library.timeOfDay) ||
      !bind(handle, "vorla_getlasterror", library.lastError)) {
    ::dlclose(handle);
    return 1;
  }

  say("Alarm source demo");
  say("An alarm source program outside the system loads libTindraw.so at run time and reports fault");
  say("states through its C functions. Tindraw sends each report as one XML message over HTTP to a");
  say("broker of the alarm service: here the demo broker, another process on loopback, which prints");
  say("each message it receives (\"==== demo broker ...\", the password masked).");

  step(1, "vorla_init with the broker list, user and password");
  say("   brokers %s: nobody listens at 127.0.0.1:1; the library starts with the broker its", argv[2]);
  say("   host name picks and, when one fails, tries the next");
  bool ok = library.init(argv[2], "demo", "demo-password", 2) == 0;
  say("   %s", ok ? "the message client started" : "the message client did not start");

  vorla_timeval now;
  library.timeOfDay(&now);
  char names[2][32] = {"temperature", "limit"};
  char values[2][128] = {
      "87.5 \xb0"
      "C",
      "> 80 & rising"};
  // Both fault states take the time from the library's initFaultState; the timeOfDay value is only
  // printed.
  vorla_faultstate raised[2] = {fault(library, "COOLING", "PUMP_07", 12, VORLA_ACTIVE),
                                fault(library, "POWER", "UPS_A", 3, VORLA_CHANGE)};
  // The fault state points at the local names and values arrays, which stay alive until main
  // returns, so raised[0] remains valid through the active-list push in step 4.
  raised[0].user_property_count = 2;
  raised[0].user_property_names = names;
  raised[0].user_property_values = values;
  step(2, "a push of two fault states, stamped with the time of vorla_gettimeofday_or_zero");
  say("   COOLING/PUMP_07 code 12 raised (ACTIVE), with the properties temperature \"87.5 \xc2\xb0"
      "C\" (its Latin-1");
  say("   degree sign travels as the character reference &#176;) and limit \"> 80 & rising\";");
  say("   POWER/UPS_A code 3 changed (CHANGE); time %" PRId32 ".%06" PRId32, now.tv_sec, now.tv_usec);
  // report comes before && ok so that each step is still printed and checked after an earlier
  // failure.
  ok = report(library, library.push(2, raised, "demo-source")) && ok;

  step(3, "a push that ends the fault POWER/UPS_A code 3 (TERMINATE)");
  const vorla_faultstate cleared = fault(library, "POWER", "UPS_A", 3, VORLA_TERMINATE);
  ok = report(library, library.push(1, &cleared, "demo-source")) && ok;

  step(4, "the list of all active faults, only COOLING/PUMP_07 now: the message says backup='true'");
  // Count 1 passes only raised[0]: POWER/UPS_A was ended in step 3, so COOLING/PUMP_07 is the only
  // fault still active.
  ok = report(library, library.pushActiveList(1, raised, "demo-source")) && ok;
  ::dlclose(handle);
  // Exit 0 only when init and all three pushes returned 0.
  return ok ? 0 : 1;
}
