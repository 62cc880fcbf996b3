// Copies and comparisons of value holders.
#include <cstring>

#include "HolderElements.h"
#include "Qel2Dpe.h"

namespace {

bool sameText(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return std::strcmp(a, b) == 0;
}

// Element i of a and element j of b, both existing, of one type.
bool sameElement(const KIV_VARS& a, int i, const KIV_VARS& b, int j) {
  if (a.type == 1007) return sameText(a.pStr[i], b.pStr[j]);
  const int bytes = a.sizeof_type();
  return std::memcmp(static_cast<const char*>(a.pVoid) + i * bytes,
                     static_cast<const char*>(b.pVoid) + j * bytes, bytes) == 0;
}

// Element j of src over element i of dst, both existing, of one type.
void copyElement(KIV_VARS& dst, int i, const KIV_VARS& src, int j) {
  if (dst.type == 1007) {
    char* copy = common::strdup(src.pStr[j]);
    delete[] dst.pStr[i];
    dst.pStr[i] = copy;
    return;
  }
  const int bytes = dst.sizeof_type();
  std::memmove(static_cast<char*>(dst.pVoid) + i * bytes, static_cast<const char*>(src.pVoid) + j * bytes,
               bytes);
}

bool exists(const KIV_VARS& v, int i) {
  return i >= 0 && i < heldCount(v.pVoid, v.size);
}

}  // namespace

void qel::copy(KIV_VARS& dst, const KIV_VARS& src) {
  const int32_t type = src.type;
  const int32_t count = heldCount(src.pVoid, src.size);
  PendingElements elements(kivElement(type), count);
  if (type == 1007) {
    char** strings = static_cast<char**>(elements.get());
    for (int32_t i = 0; i < count; ++i) strings[i] = common::strdup(src.pStr[i]);
  } else if (elements.get() != nullptr) {
    std::memcpy(elements.get(), src.pVoid, static_cast<size_t>(count) * src.sizeof_type());
  }
  // Built before the old value goes, so a holder copied onto itself keeps its value.
  dst.release();
  dst.type = type;
  dst.pVoid = elements.handOver();
  dst.size = dst.pVoid != nullptr ? count : 0;
  dst.lock = false;
}

void qel::copy(KIV_VARS& dst, const KIV_VARS& src, int i, int j) {
  if (j < 0) j = i;
  if (dst.type != src.type || !exists(src, j) || !exists(dst, i)) return;
  copyElement(dst, i, src, j);
}

bool qel::eq(KIV_VARS& a, KIV_VARS& b) {
  if (a.type != b.type || a.size != b.size) return false;
  const int32_t count = heldCount(a.pVoid, a.size);
  if (count != heldCount(b.pVoid, b.size)) return false;
  for (int32_t i = 0; i < count; ++i) {
    if (!sameElement(a, i, b, i)) return false;
  }
  return true;
}

bool qel::eq(KIV_VARS& a, int i, KIV_VARS& b, int j) {
  if (a.type != b.type || a.size != b.size || !exists(a, i) || !exists(b, j)) return false;
  return sameElement(a, i, b, j);
}
