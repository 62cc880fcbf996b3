// Any bytes in: either a serializer or a SerializerException out. What a parsed
// container writes must read back to the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Serializer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using Zavo::Serializer::Serializer;
  using Zavo::Serializer::SerializerException;
  std::string written;
  try {
    Serializer parsed(std::string(reinterpret_cast<const char*>(data), size));
    for (const std::string& name : parsed.getTags()) parsed.getEntryType(name);
    written = parsed.serialize();
  } catch (const SerializerException&) {
    return 0;
  }
  Serializer again(written);
  if (again.serialize() != written) std::abort();
  return 0;
}
