// The alarm library's split of a broker list (taken from the environment).
#include <cstddef>
#include <cstdint>
#include <string>

#include "jms_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string list(reinterpret_cast<const char*>(data), size);
  jms_broker_table table;
  const int count = jms_split_servers(list.c_str(), table);
  if (count < 0 || count > kBrokerSlots) __builtin_trap();
  for (int i = 0; i < count; ++i) {
    if (table[i].host.empty()) __builtin_trap();
  }
  return 0;
}
