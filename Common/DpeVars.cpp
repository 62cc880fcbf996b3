/*
 * Maps datapoint type codes to holder element types and carries out dpe_vars's ownership rules by
 * passing its pointer, size and lock fields to the shared element routines. Each call turns the
 * type code into an element through dpeElement, so releasing and sizing always follow the code
 * held in `type`.
 */
#include "DpeVars.h"

#include "HolderElements.h"

// Codes come in pairs, a type and its list, so 3 and 4 both give Int; 13 shares Double with 7 and
// 8, and 0 or any code above 17 gives None.
HolderElement dpeElement(int type) {
  switch (type) {
    case 1:
    case 2:
      return HolderElement::Bool;
    case 3:
    case 4:
      return HolderElement::Int;
    case 5:
    case 6:
      return HolderElement::UInt;
    case 7:
    case 8:
    case 13:
      return HolderElement::Double;
    case 9:
    case 10:
      return HolderElement::Time;
    case 11:
    case 12:
      return HolderElement::LongLong;
    case 14:
    case 15:
      return HolderElement::Char;
    case 16:
    case 17:
      return HolderElement::String;
    default:
      return HolderElement::None;
  }
}

dpe_vars::dpe_vars(int type, bool lock) : type(type), lock(lock) {}

dpe_vars::dpe_vars(int type, void* values, int size, bool lock)
    : type(type), pVoid(values), size(size), lock(lock) {}

dpe_vars::~dpe_vars() {
  release();
}

int dpe_vars::sizeof_type(int type) {
  return static_cast<int>(elementSize(dpeElement(type)));
}

// The old element comes from this->type and the new one from the argument, and `type` changes only
// afterwards, so the release frees by the type the array was made with.
void dpe_vars::alloc(int type, int n) {
  allocElements(dpeElement(this->type), dpeElement(type), n, pVoid, size, lock);
  this->type = type;
}

void dpe_vars::alloc(int n) {
  alloc(type, n);
}

void dpe_vars::release() {
  releaseElements(dpeElement(type), pVoid, size, lock);
}

int dpe_vars::total() const {
  return heldCount(pVoid, size) * sizeof_type();
}

void dpe_vars::attach(int type, bool lock) {
  attach(type, nullptr, 0, lock);
}

void dpe_vars::attach(int type, void* values, int size, bool lock) {
  attachElements(dpeElement(this->type), pVoid, this->size, this->lock, values, size, lock);
  this->type = type;
}

void dpe_vars::clear() {
  pVoid = nullptr;
  size = 0;
  lock = false;
}
