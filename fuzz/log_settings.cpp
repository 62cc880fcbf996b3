// Selvane's log settings: any text becomes a mask and a filter; the filter,
// when set, is a token of the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ManCommon.h"
#include "ManDescStat.h"
#include "zavolibs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ManDescStat stat;
  stat.data()->alloc(16, 1);
  stat.data()->pText[0] = common::strdup(text.c_str());
  stat.update(true);
  const char* filter = g_logFilter.get();
  if (filter != nullptr && *filter != '\0' && std::strstr(text.c_str(), filter) == nullptr) std::abort();
  return 0;
}
