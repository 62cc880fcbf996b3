// Base64 decoding of any text: it never reads outside the text, keeps what the output held,
// yields at most three bytes per four characters, and its bytes encode and decode unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Base64Decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace Zavo::Util::Base64Decoder;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<signed char> bytes = {42};
  decodeBase64(text, bytes);
  if (bytes.front() != 42 || (bytes.size() - 1) > size / 4 * 3 + 2) std::abort();
  bytes.erase(bytes.begin());

  std::vector<signed char> again;
  decodeBase64(encodeBase64(bytes), again);
  if (again != bytes) std::abort();

  // The raw input as bytes survives a round trip too.
  const std::vector<signed char> raw(text.begin(), text.end());
  std::vector<signed char> decodedRaw;
  decodeBase64(encodeBase64(raw), decodedRaw);
  if (decodedRaw != raw) std::abort();
  return 0;
}
