#include "Base64Decoder.h"

#include <cstdint>
#include <cstring>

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

// Both characters of every 12-bit value, so that a group of three bytes takes two look-ups.
struct PairTable {
  char chars[4096][2];
};

constexpr PairTable makePairTable() {
  PairTable table{};
  for (int value = 0; value < 4096; ++value) {
    table.chars[value][0] = BASE64_ARRAY[value >> 6];
    table.chars[value][1] = BASE64_ARRAY[value & 63];
  }
  return table;
}

constexpr PairTable BASE64_PAIRS = makePairTable();

// BASE64_FIND with each value already in its place of a decoded group, one table per
// position; a foreign character sets INVALID, so one test checks a whole group.
const uint32_t INVALID = 1u << 24;

struct ShiftedTables {
  uint32_t position[4][256];
};

constexpr ShiftedTables makeShiftedTables() {
  ShiftedTables tables{};
  for (int place = 0; place < 4; ++place) {
    for (int code = 0; code < 256; ++code) {
      const int value = BASE64_FIND.value[code];
      tables.position[place][code] = value < 0 ? INVALID : uint32_t(value) << (6 * (3 - place));
    }
  }
  return tables;
}

constexpr ShiftedTables BASE64_SHIFTED = makeShiftedTables();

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
    std::memcpy(out, BASE64_PAIRS.chars[group >> 12], 2);
    std::memcpy(out + 2, BASE64_PAIRS.chars[group & 0xFFF], 2);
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
    const uint32_t group = BASE64_SHIFTED.position[0][in[i]] | BASE64_SHIFTED.position[1][in[i + 1]] |
                           BASE64_SHIFTED.position[2][in[i + 2]] | BASE64_SHIFTED.position[3][in[i + 3]];
    if (group & INVALID) break;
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
