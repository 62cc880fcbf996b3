// Value buffers through the driver's transformation: the first bytes choose
// the element type, middleware type and sub-index, the rest is the buffer
// (for strings: its texts, one per line). The value read is written back,
// and where the pair keeps a value exactly (an integer element with Int
// items, a float element with Double items, a text element with String
// items) it must come back as it was read. Then the rest, taken as a value
// of the kind the first byte also chooses, goes the write direction.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DpElementType.hxx"
#include "DynVar.hxx"
#include "FloatVar.hxx"
#include "IntegerVar.hxx"
#include "KivVars.h"
#include "TextVar.hxx"
#include "mapHw2Kiv.h"
#include "qelTrans.h"

namespace {

constexpr size_t HEADER = 4;
constexpr int32_t KIV_INT = 1002;
constexpr int32_t KIV_DOUBLE = 1004;
constexpr int32_t KIV_STRING = 1007;

void require(bool condition) {
  if (!condition) std::abort();
}

bool takesHolder(int32_t elementType, int32_t kivType) {
  return (elementType >= DPELEMENT_DYNCHAR && elementType <= DPELEMENT_DYNTIME) || kivType == KIV_STRING;
}

kiv_vars* holderIn(const std::vector<char>& buffer) {
  kiv_vars* holder = nullptr;
  std::memcpy(&holder, buffer.data(), sizeof holder);
  return holder;
}

// A buffer that toPeriph filled: its holder, if it made one, is freed with it.
class Written {
 public:
  Written(size_t length, bool holder) : m_bytes(std::max(length, sizeof(void*)), '\0'), m_holder(holder) {}
  ~Written() {
    if (m_filled && m_holder) delete holderIn(m_bytes);
  }
  Written(const Written&) = delete;
  Written& operator=(const Written&) = delete;

  bool fill(const qelTrans& trans, uint16_t length, const Variable& value, uint16_t subindex) {
    m_filled = trans.toPeriph(m_bytes.data(), length, value, subindex);
    return m_filled;
  }
  const std::vector<char>& bytes() const { return m_bytes; }

 private:
  std::vector<char> m_bytes;
  bool m_holder;
  bool m_filled = false;
};

// The item at `subindex` came back as it was read, for the pairs that keep it.
void requireSameItem(int32_t elementType, int32_t kivType, const std::vector<char>& read,
                     const std::vector<std::string>& texts, const Written& written, uint16_t subindex) {
  const size_t at = size_t{subindex};
  if (elementType == DPELEMENT_INT && kivType == KIV_INT) {
    require(std::memcmp(written.bytes().data() + at * 4, read.data() + at * 4, 4) == 0);
  } else if (elementType == DPELEMENT_FLOAT && kivType == KIV_DOUBLE) {
    require(std::memcmp(written.bytes().data() + at * 8, read.data() + at * 8, 8) == 0);
  } else if (elementType == DPELEMENT_TEXT && kivType == KIV_STRING) {
    const kiv_vars* holder = holderIn(written.bytes());
    require(holder != nullptr && holder->size > subindex && holder->pStr[at] != nullptr);
    // The platform's text ends at its first zero byte.
    require(std::strcmp(holder->pStr[at], texts[at].c_str()) == 0);
  }
}

// The payload as a value of one of five kinds, hostile content included:
// a text, a float or an integer of its bytes, a list of its lines or of its doubles.
std::unique_ptr<Variable> valueOf(uint8_t kind, const std::string& payload) {
  double real = 0;
  int32_t integer = 0;
  std::memcpy(&real, payload.data(), std::min(payload.size(), sizeof real));
  std::memcpy(&integer, payload.data(), std::min(payload.size(), sizeof integer));
  switch (kind) {
    case 0:
      return std::make_unique<TextVar>(payload.c_str());
    case 1:
      return std::make_unique<FloatVar>(real);
    case 2:
      return std::make_unique<IntegerVar>(integer);
    case 3: {
      auto list = std::make_unique<DynVar>(TEXT_VAR);
      for (size_t start = 0; start <= payload.size();) {
        const size_t end = std::min(payload.find('\n', start), payload.size());
        list->append(TextVar(payload.substr(start, end - start).c_str()));
        start = end + 1;
      }
      return list;
    }
    default: {
      auto list = std::make_unique<DynVar>(FLOAT_VAR);
      for (size_t at = 0; at + sizeof real <= payload.size(); at += sizeof real) {
        std::memcpy(&real, payload.data() + at, sizeof real);
        list->append(FloatVar(real));
      }
      return list;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER) return 0;
  const int32_t elementType = data[0] % 56;  // beyond the 51 types too
  const uint8_t valueKind = data[0] / 56;
  const int32_t kivType = 1000 + data[1] % 11;
  const auto subindex = static_cast<uint16_t>(data[2] | (data[3] << 8));
  const std::string payload(reinterpret_cast<const char*>(data) + HEADER, size - HEADER);

  // A string buffer holds references to texts.
  std::vector<std::string> texts;
  std::vector<const char*> references;
  std::vector<char> buffer(payload.begin(), payload.end());
  if (kivType == KIV_STRING) {
    for (size_t start = 0; start <= payload.size();) {
      const size_t end = std::min(payload.find('\n', start), payload.size());
      texts.push_back(payload.substr(start, end - start));
      start = end + 1;
    }
    for (const std::string& text : texts) references.push_back(text.c_str());
    buffer.assign(reinterpret_cast<const char*>(references.data()),
                  reinterpret_cast<const char*>(references.data() + references.size()));
  }
  const auto length = static_cast<uint16_t>(std::min<size_t>(buffer.size(), UINT16_MAX));

  mapHw2Kiv mapping(nullptr, nullptr, "Sys=1 Typ=1 Dp=1 El=1", "D$P$tag");
  mapping.m_dpElemType = elementType;
  mapping.m_hwTrType = static_cast<uint32_t>(kivType);
  const qelTrans trans(&mapping);
  const bool holder = takesHolder(elementType, kivType);

  if (const std::unique_ptr<Variable> read{trans.toVar(buffer.data(), length, subindex)}) {
    Written back(length, holder);
    // Without an item at the sub-index the value read is a stand-in of its own.
    const bool itemRead = kivType == KIV_STRING
                              ? size_t{subindex} < texts.size()
                              : (size_t{subindex} + 1) * size_t(std::max(trans.itemSize(), 1)) <= length;
    const bool exact = itemRead && ((elementType == DPELEMENT_INT && kivType == KIV_INT) ||
                                    (elementType == DPELEMENT_FLOAT && kivType == KIV_DOUBLE) ||
                                    (elementType == DPELEMENT_TEXT && kivType == KIV_STRING));
    // A value read at a sub-index goes back to the same place of a buffer of the same length.
    require(back.fill(trans, length, *read, subindex) || !exact);
    if (exact) requireSameItem(elementType, kivType, buffer, texts, back, subindex);
  }

  const std::unique_ptr<Variable> hostile = valueOf(valueKind, payload);
  Written out(length, holder);
  out.fill(trans, length, *hostile, subindex);
  return 0;
}
