/*
 * Implements kiv_vars over the shared element routines, mapping middleware codes 1001 to 1008 to
 * element types and looking up sizes and names in kiv_data_type by code minus 1000. Codes outside
 * 1000 to 1008 fall back to row 0, with size 0 and "unk", and to element None, for which no array
 * is made or freed.
 */
#include "KivVars.h"

#include <cstring>

#include "HolderElements.h"
#include "Qel2Dpe.h"

const kiv_type_info kiv_data_type[9] = {
    {0, "unk"},
    {sizeof(longlong), "longlong"},
    {sizeof(int32_t), "int"},
    {sizeof(int16_t), "short"},
    {sizeof(double), "double"},
    {sizeof(float), "float"},
    {sizeof(bool), "bool"},
    {sizeof(char*), "string"},
    {sizeof(signed char), "byte"},
};

namespace {

// 1000 counts as known so that it reaches row 0 of the table.
bool known(int type) {
  return type >= 1000 && type <= 1008;
}

}  // namespace

HolderElement kivElement(int type) {
  switch (type) {
    case 1001:
      return HolderElement::LongLong;
    case 1002:
      return HolderElement::Int;
    case 1003:
      return HolderElement::Short;
    case 1004:
      return HolderElement::Double;
    case 1005:
      return HolderElement::Float;
    case 1006:
      return HolderElement::Bool;
    case 1007:
      return HolderElement::String;
    case 1008:
      return HolderElement::Byte;
    default:
      return HolderElement::None;
  }
}

kiv_vars::kiv_vars(int type, void* values, int size, bool lock)
    : type(type), pVoid(values), size(size), lock(lock) {}

kiv_vars::~kiv_vars() {
  release();
}

int kiv_vars::sizeof_type(int type) {
  return known(type) ? kiv_data_type[type - 1000].t_size : 0;
}

const char* kiv_vars::nameof_type() const {
  return kiv_data_type[known(type) ? type - 1000 : 0].t_name;
}

void kiv_vars::alloc(int type, int n) {
  allocElements(kivElement(this->type), kivElement(type), n, pVoid, size, lock);
  this->type = type;
}

void kiv_vars::alloc(int n) {
  alloc(type, n);
}

void kiv_vars::release() {
  releaseElements(kivElement(type), pVoid, size, lock);
}

int kiv_vars::total() const {
  return heldCount(pVoid, size) * sizeof_type();
}

void kiv_vars::attach(int type, bool lock) {
  attachElements(kivElement(this->type), pVoid, size, this->lock, nullptr, 0, lock);
  this->type = type;
}

// Returning early here matters: without it, an unlocked attach would take this holder's own array
// and then clear this holder.
void kiv_vars::attach(kiv_vars& other, bool lock) {
  if (&other == this) return;
  // An array `other` only borrows is not its to hand over.
  attachElements(kivElement(type), pVoid, size, this->lock, other.pVoid, other.size, lock || other.lock);
  type = other.type;
  // Clearing `other` keeps its destructor from freeing the array this holder now owns; with `lock`
  // set, both holders keep pointing at the array.
  if (!lock) other.clear();
}

void kiv_vars::clear() {
  pVoid = nullptr;
  size = 0;
  lock = false;
}

bool kiv_vars::isType(const char* name) const {
  return name != nullptr && qel::kivTransf(name) == type;
}

// The first matching name decides: with type 1004, "double" gives true and "longlong" gives false,
// and any unlisted name gives false.
bool kiv_vars::isTime(const char* name) const {
  static const struct {
    const char* name;
    int type;
  } forms[] = {{"longlong", 1001}, {"longlongnano", 1001}, {"double", 1004}};
  if (name == nullptr) return false;
  for (const auto& form : forms) {
    if (std::strcmp(name, form.name) == 0) return form.type == type;
  }
  return false;
}
