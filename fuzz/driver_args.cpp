// The driver's debug options as users write them into drv_MainArgs: the text
// is parsed, given back in its text form, and that form must parse to the
// same mask and filters. An empty filter, or one that is itself the name of a
// filter option ("-f", "-qf"), cannot be told from a following option in the
// text form and is left out of the comparison.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "qelDrvRsrce.h"

namespace {

bool ambiguous(const char* filter) {
  return filter != nullptr &&
         (*filter == '\0' || std::strcmp(filter, "-f") == 0 || std::strcmp(filter, "-qf") == 0);
}

bool same(const char* a, const char* b) {
  return a == nullptr || b == nullptr ? a == b : std::strcmp(a, b) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  qelDrvRsrce given;
  given.setArgs(text.c_str());
  const std::string form = given.getArgs();
  qelDrvRsrce parsed;
  parsed.setArgs(form.c_str());
  const char* filter = given.filt()->get();
  const char* query = given.qryFilt()->get();
  if (ambiguous(filter) || ambiguous(query)) return 0;
  if (parsed.messCode() != given.messCode()) std::abort();
  if (!same(parsed.filt()->get(), filter) || !same(parsed.qryFilt()->get(), query)) std::abort();
  if (parsed.getArgs() != form) std::abort();
  return 0;
}
