#include "Base64Decoder.h"

#include <cstdint>

namespace Zavo {
namespace Util {
namespace Base64Decoder {

namespace {

constexpr char BASE64_ARRAY[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of each alphabet character, -1 for every other byte; indexed by unsigned byte.
struct FindTable {
  signed char value[256];
};

constexpr FindTable makeFindTable() {
  FindTable table{};
  for (int code = 0; code < 256; ++code) table.value[code] = -1;
  for (int value = 0; value < 64; ++value) {
    table.value[static_cast<unsigned char>(BASE64_ARRAY[value])] = static_cast<signed char>(value);
  }
  return table;
}

constexpr FindTable BASE64_FIND = makeFindTable();

inline int find(unsigned char c) {
  return BASE64_FIND.value[c];
}

}  // namespace

std::string encodeBase64(const std::vector<signed char>& bytes) {
  const size_t size = bytes.size();
  // Sized once: the text never grows while it is built.
  std::string text((size + 2) / 3 * 4, '=');
  const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data());
  char* out = &text[0];
  size_t i = 0;
  for (; i + 3 <= size; i += 3, out += 4) {
    const uint32_t group = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
    out[0] = BASE64_ARRAY[group >> 18];
    out[1] = BASE64_ARRAY[(group >> 12) & 63];
    out[2] = BASE64_ARRAY[(group >> 6) & 63];
    out[3] = BASE64_ARRAY[group & 63];
  }
  const size_t rest = size - i;
  if (rest > 0) {
    const uint32_t group = uint32_t(in[i]) << 16 | (rest == 2 ? uint32_t(in[i + 1]) << 8 : 0);
    out[0] = BASE64_ARRAY[group >> 18];
    out[1] = BASE64_ARRAY[(group >> 12) & 63];
    if (rest == 2) out[2] = BASE64_ARRAY[(group >> 6) & 63];
  }
  return text;
}

void decodeBase64(const std::string& text, std::vector<signed char>& out) {
  const size_t size = text.size();
  const unsigned char* in = reinterpret_cast<const unsigned char*>(text.data());
  const size_t start = out.size();
  // Room for every complete group and a final partial one; trimmed to what was decoded.
  out.resize(start + size / 4 * 3 + 2);
  signed char* next = out.data() + start;
  size_t i = 0;
  for (; i + 4 <= size; i += 4, next += 3) {
    const int a = find(in[i]), b = find(in[i + 1]), c = find(in[i + 2]), d = find(in[i + 3]);
    if ((a | b | c | d) < 0) break;
    const uint32_t group = uint32_t(a) << 18 | uint32_t(b) << 12 | uint32_t(c) << 6 | uint32_t(d);
    next[0] = static_cast<signed char>(group >> 16);
    next[1] = static_cast<signed char>(group >> 8);
    next[2] = static_cast<signed char>(group);
  }
  // What is left: fewer than four characters, or a group cut by "=" or a foreign character.
  uint32_t group = 0;
  int count = 0;
  for (; i < size && count < 3 && find(in[i]) >= 0; ++i, ++count) group = group << 6 | uint32_t(find(in[i]));
  if (count >= 2) {
    group <<= 6 * (4 - count);
    next[0] = static_cast<signed char>(group >> 16);
    if (count == 3) next[1] = static_cast<signed char>(group >> 8);
    next += count - 1;
  }
  out.resize(static_cast<size_t>(next - out.data()));
}

}  // namespace Base64Decoder
}  // namespace Util
}  // namespace Zavo
