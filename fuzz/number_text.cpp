// The floating-point readers over any text: they take a prefix of it, set errno to nothing but
// ERANGE, give the same bits without an end pointer, and read the prefix they took, alone, to
// the same bits and to its end.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CLocaleNumbers.h"

namespace {

template <class T>
bool sameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class T, class Read>
void check(const std::string& text, Read read) {
  char* end = nullptr;
  errno = 0;
  const T value = read(text.c_str(), &end);
  if (errno != 0 && errno != ERANGE) std::abort();
  const auto taken = static_cast<size_t>(end - text.c_str());
  if (end < text.c_str() || taken > text.size()) std::abort();
  if (!sameBits(read(text.c_str(), nullptr), value)) std::abort();
  const std::string prefix = text.substr(0, taken);
  char* prefixEnd = nullptr;
  if (!sameBits(read(prefix.c_str(), &prefixEnd), value) || prefixEnd != prefix.c_str() + taken) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The readers take a C string: the input up to its first NUL byte.
  const std::string text(data, std::find(data, data + size, 0));
  check<double>(text, CLocaleNumbers::toDouble);
  check<float>(text, CLocaleNumbers::toFloat);
  return 0;
}
