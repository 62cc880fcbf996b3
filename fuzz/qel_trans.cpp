// Value buffers through the driver's transformation: the first bytes choose
// the element type, middleware type and sub-index, the rest is the buffer
// (for strings: its texts, one per line). The value read is written back.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KivVars.h"
#include "mapHw2Kiv.h"
#include "qelTrans.h"

namespace {

constexpr size_t HEADER = 4;
constexpr int32_t KIV_STRING = 1007;

bool takesHolder(int32_t elementType, int32_t kivType) {
  return (elementType >= 3 && elementType <= 10) || kivType == KIV_STRING;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < HEADER) return 0;
  const int32_t elementType = data[0] % 56;  // beyond the 51 types too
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
  const std::unique_ptr<Variable> value(trans.toVar(buffer.data(), length, subindex));
  if (!value) return 0;

  std::vector<char> out(std::max<size_t>(length, sizeof(void*)), '\0');
  if (trans.toPeriph(out.data(), length, *value, subindex) && takesHolder(elementType, kivType)) {
    kiv_vars* holder = nullptr;
    std::memcpy(&holder, out.data(), sizeof holder);
    delete holder;
  }
  return 0;
}
