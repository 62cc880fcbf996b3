// Context-filter definitions: any bytes either parse or fail with one of the
// three error texts, and a parsed filter gives its kivData and its dump.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "QelContextFilter.h"

namespace {

bool knownError(const CharString& error) {
  return error == "wrong definition format" || error == "dummy tag in the filter body" ||
         error == "wrong data format";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CharString definition(reinterpret_cast<const char*>(data), size);
  qelContextFilt filter;
  try {
    filter.init(definition);
  } catch (const CharString& error) {
    if (!knownError(error)) std::abort();
  }
  const std::unique_ptr<kivData> values(filter.kiv());
  CharString dump;
  filter.dump(dump);
  if (std::strncmp(dump.c_str(), "Context Filter: ", 16) != 0) std::abort();
  return 0;
}
