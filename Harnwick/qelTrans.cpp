#include "qelTrans.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "DpElementType.hxx"
#include "DynVar.hxx"
#include "HolderElements.h"
#include "KivVars.h"
#include "ManLogLines.h"
#include "mapHw2Kiv.h"
#include "qel2var.h"
#include "qel2varItems.h"

namespace {

constexpr int32_t KIV_STRING = 1007;
constexpr size_t REFERENCE_SIZE = sizeof(void*);

bool isDynamic(int32_t elementType) {
  return elementType >= DPELEMENT_DYNCHAR && elementType <= DPELEMENT_DYNTIME;
}

// The holder the buffer's first word refers to; null in a zero-filled buffer.
kiv_vars* holderIn(const char* buffer) {
  kiv_vars* holder = nullptr;
  std::memcpy(&holder, buffer, REFERENCE_SIZE);
  return holder;
}

void putHolder(char* buffer, kiv_vars* holder) {
  std::memcpy(buffer, &holder, REFERENCE_SIZE);
}

// A holder's array as a converter's buffer.
uint16_t bytesOf(const kiv_vars& holder) {
  const size_t bytes = size_t(heldCount(holder.pVoid, holder.size)) * size_t(holder.sizeof_type());
  return static_cast<uint16_t>(std::min<size_t>(bytes, UINT16_MAX));
}

// Every item of the list into a new holder of `type` in the buffer.
bool toListHolder(char* buffer, const DynVar& list, int32_t type, qelSetConv convert) {
  const auto count = static_cast<int32_t>(list.getNumberOfItems());
  auto holder = std::make_unique<kiv_vars>(type, nullptr, 0, false);
  PendingElements items(kivElement(type), count);
  const uint16_t bytes = static_cast<uint16_t>(size_t(count) * size_t(holder->sizeof_type()));
  for (int32_t i = 0; i < count; ++i) {
    if (!convert(static_cast<char*>(items.get()), bytes, static_cast<uint16_t>(i), *list.getAt(i))) return false;
  }
  holder->pVoid = items.handOver();
  holder->size = count;
  putHolder(buffer, holder.release());
  return true;
}

// Grows a string holder to `count` slots; the new slots are empty.
void growStrings(kiv_vars& holder, int32_t count) {
  const int32_t held = heldCount(holder.pVoid, holder.size);
  if (held >= count) return;
  PendingElements grown(HolderElement::String, count);
  char** slots = static_cast<char**>(grown.get());
  for (int32_t i = 0; i < held; ++i) std::swap(slots[i], holder.pStr[i]);
  holder.release();  // only empty slots are left in it
  holder.pVoid = grown.handOver();
  holder.size = count;
  holder.lock = false;
}

// The value into slot `subindex` of the string holder in the buffer, made
// when the buffer has none yet.
bool toStringHolder(char* buffer, const Variable& value, uint16_t subindex, qelSetConv convert) {
  std::unique_ptr<kiv_vars> made;
  kiv_vars* holder = holderIn(buffer);
  if (holder == nullptr) {
    made = std::make_unique<kiv_vars>();
    made->alloc(KIV_STRING, 1);
    holder = made.get();
  }
  growStrings(*holder, int32_t{subindex} + 1);
  if (!convert(static_cast<char*>(holder->pVoid), bytesOf(*holder), subindex, value)) return false;
  if (made) putHolder(buffer, made.release());
  return true;
}

}  // namespace

bool qelTrans::toPeriph(char* buffer, uint16_t length, const Variable& value, uint16_t subindex) const {
  const int32_t elementType = m_hwMap->m_dpElemType;
  const auto type = static_cast<int32_t>(m_hwMap->m_hwTrType);
  const qelSetConv convert = setConverter(elementType, type);
  if (convert == nullptr) {
    error("toPeriph", " - invalid PVSS-to-KIV data transformation method");
    return false;
  }
  const bool dynamic = isDynamic(elementType);
  const bool holder = dynamic || type == KIV_STRING;
  const size_t size = static_cast<size_t>(itemSize());
  const auto* list = dynamic ? dynamic_cast<const DynVar*>(&value) : nullptr;
  // A dynamic value's buffer holds only the reference to its holder; a
  // scalar holds its item there, a text its item's place and the reference.
  const size_t needed =
      dynamic ? REFERENCE_SIZE : std::max(holder ? REFERENCE_SIZE : 0, (size_t{subindex} + 1) * size);
  // A dynamic value's items go to the holder's array, which converters reach with a 16-bit length.
  if (buffer == nullptr || needed > length || (list != nullptr && list->getNumberOfItems() * size > UINT16_MAX)) {
    error("toPeriph",
          " - output buffer exceeded, probably our hw-configured Zavo data type doesn't match the real data");
    return false;
  }
  if (dynamic) return list != nullptr && toListHolder(buffer, *list, type, convert);
  if (type == KIV_STRING) return toStringHolder(buffer, value, subindex, convert);
  return convert(buffer, length, subindex, value);
}

Variable* qelTrans::toVar(const char* buffer, uint16_t length, uint16_t subindex) const {
  const int32_t elementType = m_hwMap->m_dpElemType;
  const qelGetConv convert = getConverter(elementType, static_cast<int32_t>(m_hwMap->m_hwTrType));
  std::unique_ptr<Variable> item;
  if (length != 0) {
    if (convert == nullptr) {
      error("toVar", " - invalid KIV-to-PVSS data transformation method");
      return nullptr;
    }
    if (buffer == nullptr || !itemFits(length, subindex, static_cast<size_t>(itemSize()))) {
      error("toVar", " - PVSS input buffer exceeded");
      return nullptr;
    }
    item.reset(convert(buffer, length, subindex));
  }
  if (isDynamic(elementType)) {
    auto list = std::make_unique<DynVar>(NOTYPE_VAR);
    if (item) list->append(item.release());
    return list.release();
  }
  if (item || length != 0) return item.release();
  if (convert == nullptr) {
    error("toVar", " - invalid KIV-to-PVSS data transformation method");
    return nullptr;
  }
  item.reset(convert(buffer, 0, subindex));
  if (elementType != DPELEMENT_TEXT) {
    error("toVar", " - PVSS input buffer has zero length, dummy PVSS Variable assigned");
  }
  return item.release();
}

int qelTrans::itemSize() const {
  const auto type = static_cast<int32_t>(m_hwMap->m_hwTrType);
  return type >= 1001 && type <= 1008 ? kiv_vars::sizeof_type(type) : 0;
}

Transformation* qelTrans::clone() const {
  return new qelTrans(m_hwMap);
}

void qelTrans::error(const char* operation, const char* text) const {
  CharString line("qelTrans::");
  line += operation;
  line += ": ";
  line += m_hwMap->m_hwRef != nullptr ? m_hwMap->m_hwRef : "";
  line += text;
  log(ETYP_ANY, line, true);
}
